/*
 * A read-only, never-blocking device over one growing byte array. append adds at the end. readData
 * copies from readOffset and counts played bytes. drained is emitted once the input is closed and
 * the last byte read, from closeInput or readData.
 */
#include "listen/pcmqueue.h"

#include <cstring>

namespace {

// Played bytes are dropped in one go once this many have gathered.
constexpr qsizetype compactAfterBytes = 1 << 20;

} // namespace

PcmQueue::PcmQueue(QObject *parent) : QIODevice(parent) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

void PcmQueue::append(const QByteArray &pcm)
{
    buffer.append(pcm);
    if (!pcm.isEmpty())
        emit readyRead();
}

void PcmQueue::closeInput()
{
    closed = true;
    if (bytesAvailable() == 0)
        emit drained();
}

qint64 PcmQueue::bytesAvailable() const { return buffer.size() - readOffset + QIODevice::bytesAvailable(); }

bool PcmQueue::atEnd() const { return closed && bytesAvailable() == 0; }

qint64 PcmQueue::readData(char *data, qint64 maxSize)
{
    const qint64 size = qMin<qint64>(maxSize, buffer.size() - readOffset);
    std::memcpy(data, buffer.constData() + readOffset, size_t(size));
    readOffset += size;
    played += size;
    // The played front is cut off only once 1 MiB has gathered, so most reads do not shift the
    // array.
    if (readOffset >= compactAfterBytes) {
        buffer.remove(0, readOffset);
        readOffset = 0;
    }
    if (closed && size > 0 && readOffset == buffer.size())
        emit drained();
    return size;
}

qint64 PcmQueue::writeData(const char *, qint64) { return -1; }
