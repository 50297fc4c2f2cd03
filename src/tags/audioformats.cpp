/*
 * Tells an audio file's format from its name by looking its extension up in a fixed table. The
 * byte form takes the lower-cased text after the last dot and compares it with each entry. The
 * string form first encodes the name as the file system does, then uses the byte form. A pointer
 * returned points into the static table, so it stays valid for the program's life.
 */
#include "tags/audioformats.h"

#include <QFile>

namespace {

const AudioFormat formats[] = {
    {"mp3", AudioTagFormat::Mpeg},
    {"m4a", AudioTagFormat::Mp4},
    {"m4b", AudioTagFormat::Mp4},
    {"mp4", AudioTagFormat::Mp4},
    {"flac", AudioTagFormat::Flac},
    {"ogg", AudioTagFormat::Ogg},
    {"oga", AudioTagFormat::Ogg},
    {"opus", AudioTagFormat::Opus},
    {"wav", AudioTagFormat::Wav},
    {"aif", AudioTagFormat::Aiff},
    {"aiff", AudioTagFormat::Aiff},
    {"aifc", AudioTagFormat::Aiff},
    // Decoded for their tempo; their tags are neither read nor written.
    {"aac", AudioTagFormat::Unknown},
    {"alac", AudioTagFormat::Unknown},
    {"ape", AudioTagFormat::Unknown},
    {"mpc", AudioTagFormat::Unknown},
    {"wma", AudioTagFormat::Unknown},
    {"wv", AudioTagFormat::Unknown},
};

} // namespace

const AudioFormat *audioFormatOf(const QByteArray &fileName)
{
    // A dot before the last slash belongs to a folder: "a.b/song" has dot 1 and slash 3, so no
    // extension; "x.mp3" has dot 1 and slash -1, giving "mp3".
    const qsizetype slash = fileName.lastIndexOf('/');
    const qsizetype dot = fileName.lastIndexOf('.');
    // A name that is all extension (".mp3") has none.
    if (dot <= slash + 1)
        return nullptr;
    // Lower-cased so "Song.MP3" matches the lower-case entries.
    const QByteArray extension = fileName.mid(dot + 1).toLower();
    for (const AudioFormat &format : formats) {
        if (extension == format.extension)
            return &format;
    }
    return nullptr;
}

const AudioFormat *audioFormatOf(const QString &fileName) { return audioFormatOf(QFile::encodeName(fileName)); }

AudioTagFormat audioTagFormatOf(const QString &path)
{
    const AudioFormat *format = audioFormatOf(path);
    // A name outside the table and a decode-only format both give Unknown.
    return format ? format->tags : AudioTagFormat::Unknown;
}
