#pragma once

#include <QObject>
#include <QString>
#include <vector>

// One source of the user's music (the iTunes library file, the music
// folders), imported whole into a song store. BeatFind and Merge import the
// user's source first and wait for sourceImported().
class MusicSourceImport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The user has this source: its file is there, its folders are picked.
    virtual bool isAvailable() const = 0;
    // The heading of the column that marks the songs found in this source,
    // while it is the user's source.
    virtual QString inSourceHeader() const = 0;
    // Starts importing the whole source, or lets one under way serve; false
    // when nothing started, after the source's own signals said why.
    virtual bool importWhole() = 0;

signals:
    // An import of the whole source ended, complete or not: whoever waits
    // for the music source goes on with what there is.
    void sourceImported();
};

// The sources a user's music may come from, in the order they are preferred:
// the first one the user has is the user's music source.
class MusicSources
{
public:
    void add(MusicSourceImport *source) { sources.push_back(source); }
    // Null when the user has none of them yet.
    MusicSourceImport *current() const;

private:
    std::vector<MusicSourceImport *> sources;
};
