#pragma once

#include <QByteArray>
#include <QString>

// The kinds of audio file whose BPM tag can be read and written.
enum class AudioTagFormat { Unknown, Mpeg, Mp4, Flac, Ogg, Opus, Wav, Aiff };

// What the program does with an audio file, told by its name's extension in
// any case. Every format here is decoded for the tempo analysis (pcmdump
// and velmora-bpm); those with a tag format are also imported from music
// folders and have their BPM written.
struct AudioFormat
{
    const char *extension;
    AudioTagFormat tags;

    bool imported() const { return tags != AudioTagFormat::Unknown; }
};

// The format of a file name (or path), nullptr for a name of no audio
// format. The name is the file system's bytes: only its extension is read.
const AudioFormat *audioFormatOf(const QByteArray &fileName);
const AudioFormat *audioFormatOf(const QString &fileName);

AudioTagFormat audioTagFormatOf(const QString &path);
