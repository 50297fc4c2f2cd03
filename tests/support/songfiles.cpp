/*
 * Makes audio files for tests: tone files through an ffmpeg child process, and silent WAV files
 * built byte by byte, to which ID3 and RIFF INFO chunks can then be appended. The appenders read
 * the whole file, add the chunk and rewrite the RIFF size at its fixed offset, so they need a file
 * that already starts with a RIFF header.
 */
#include "songfiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

bool haveFfmpeg() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

bool makeSongFile(const QString &path, const QStringList &metadata, const QStringList &extraArgs, double seconds)
{
    QStringList args{
        "-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
    for (const QString &entry : metadata)
        args << "-metadata" << entry;
    args << extraArgs << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // A process still running after 30 seconds is killed, and the file counts as not made.
    if (!ffmpeg.waitForFinished(30000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished(5000);
        return false;
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

namespace {

QByteArray bigEndian32(quint32 value, bool syncsafe)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        // Syncsafe sizes keep 7 bits per byte, as ID3v2 requires, so 200 becomes 00 00 01 48;
        // plain sizes keep 8 bits per byte.
        bytes[i] = char(syncsafe ? value & 0x7f : value & 0xff);
        value >>= syncsafe ? 7 : 8;
    }
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i, value >>= 8)
        bytes[i] = char(value & 0xff);
    return bytes;
}

} // namespace

bool makeSilentWav(const QString &path)
{
    // 8000 / 5 = 1600 samples of two bytes each, which is 3200 data bytes. The RIFF size of 36 +
    // 3200 counts everything after the first 8 bytes.
    const quint32 rate = 8000, samples = rate / 5, dataBytes = samples * 2;
    QByteArray wav = "RIFF" + littleEndian32(36 + dataBytes) + "WAVE";
    wav += "fmt " + littleEndian32(16);
    wav += QByteArray("\x01\x00\x01\x00", 4) + littleEndian32(rate) + littleEndian32(rate * 2)
        + QByteArray("\x02\x00\x10\x00", 4);
    wav += "data" + littleEndian32(dataBytes) + QByteArray(int(dataBytes), '\0');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

namespace {

// Appends a chunk to a WAV file and fixes the RIFF size.
bool appendWavChunk(const QString &path, QByteArray chunk)
{
    // RIFF chunks are padded to an even length. The pad byte is left out of the chunk's own size
    // field, which the callers wrote beforehand.
    if (chunk.size() % 2)
        chunk += '\0';
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray wav = file.readAll();
    if (wav.size() < 12 || !wav.startsWith("RIFF"))
        return false;
    wav += chunk;
    // The RIFF size is the new file length less the 8 bytes of "RIFF" and of the size itself. The
    // file only grows, so writing it again from the start replaces everything.
    wav.replace(4, 4, littleEndian32(wav.size() - 8));
    file.seek(0);
    return file.write(wav) == wav.size();
}

} // namespace

bool addWavId3Chunk(const QString &path, const QList<QPair<QByteArray, QByteArray>> &frames)
{
    QByteArray body;
    for (const auto &frame : frames) {
        // The zero byte put before the text is counted in the frame size. The two zero bytes after
        // the size are the frame's flags.
        const QByteArray text = '\0' + frame.second; // Latin-1
        body += frame.first + bigEndian32(text.size(), false) + QByteArray(2, '\0') + text;
    }
    // The tag size is syncsafe and counts only the frames, not the 10-byte tag header.
    const QByteArray tag = QByteArray("ID3\x03\x00\x00", 6) + bigEndian32(body.size(), true) + body;
    return appendWavChunk(path, "id3 " + littleEndian32(tag.size()) + tag);
}

bool addWavInfoList(const QString &path, const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray list = "INFO";
    for (const auto &field : fields) {
        QByteArray text = field.second + '\0';
        list += field.first + littleEndian32(text.size());
        // An INFO size counts the terminating zero but not the pad byte added to keep the next
        // field even: "Band" is 5 bytes, plus one pad byte.
        if (text.size() % 2)
            text += '\0';
        list += text;
    }
    return appendWavChunk(path, "LIST" + littleEndian32(list.size()) + list);
}
