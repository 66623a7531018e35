// Length-prefixed messages written to and read from a file descriptor.
#include "platform/automation_framing.h"

#include <QDeadlineTimer>
#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

namespace qn::wire {

// The length is the payload size as a 32-bit unsigned value; WriteMessage keeps it at most 16 MiB,
// so it fits. A 5-byte payload gets the prefix 00 00 00 05.
QByteArray Frame(const QByteArray& payload) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data());
    out.append(payload);
    return out;
}

namespace {

// Writes all of `bytes`; a socket gets MSG_NOSIGNAL so a vanished peer is an error, not a signal.
bool writeAll(int fd, const char* data, qsizetype size, int timeoutMs) {
    // With a negative timeout there is no deadline; remainingTime() then returns -1, which poll()
    // treats as waiting forever.
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    // send() is tried first. The first ENOTSOCK, as on a pipe, switches to write() for the rest of
    // the call, and the same pass retries at once with write().
    bool socket = true;
    while (size > 0) {
        ssize_t n = socket ? ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL) : -1;
        if (socket && n < 0 && errno == ENOTSOCK) socket = false;
        if (!socket) n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            // The deadline is consulted only when the fd would block. A poll() that times out
            // returns 0 and loops back; the next EAGAIN finds the deadline expired and returns
            // false.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (deadline.hasExpired()) return false;
                pollfd p{fd, POLLOUT, 0};
                const qint64 left = deadline.remainingTime();
                if (::poll(&p, 1, left < 0 ? -1 : static_cast<int>(left)) < 0 && errno != EINTR)
                    return false;
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// End of file before size bytes counts as failure, so a peer closing mid-message never gives a
// short read. A non-blocking fd waits in poll() with no time bound.
bool readExactly(int fd, char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

bool WriteMessage(int fd, const QByteArray& payload, int timeoutMs) {
    if (payload.size() > kMaxMessageSize) return false;
    const QByteArray framed = Frame(payload);
    return writeAll(fd, framed.constData(), framed.size(), timeoutMs);
}

// The length is checked before allocating, so a bad prefix cannot make it reserve up to 4 GiB.
// Exactly 16 MiB is accepted; one byte more is refused.
std::optional<QByteArray> ReadMessage(int fd) {
    char prefix[4];
    if (!readExactly(fd, prefix, 4)) return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(prefix);
    if (size > static_cast<quint32>(kMaxMessageSize)) return std::nullopt;
    QByteArray payload(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!readExactly(fd, payload.data(), payload.size())) return std::nullopt;
    return payload;
}

void MessageReader::append(const char* data, qsizetype size) {
    buffer_.append(data, size);
}

// Makes one read() of at most 64 KiB per call, so a caller drains a non-blocking fd by calling
// until WouldBlock. After each Data the caller should call takeMessage until nullopt, since one
// chunk can hold several messages or part of one.
MessageReader::Status MessageReader::readFrom(int fd) {
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            append(chunk, n);
            return Status::Data;
        }
        if (n == 0) return Status::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Status::WouldBlock;
        return Status::Failed;
    }
}

std::optional<QByteArray> MessageReader::takeMessage() {
    // With fewer than 4 bytes buffered, the length is not yet known.
    if (failed_ || buffer_.size() < 4) return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(buffer_.constData());
    // Once a length is too large, later boundaries can no longer be found, so the buffer is
    // dropped and the failure stays set.
    if (size > static_cast<quint32>(kMaxMessageSize)) {
        failed_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // Waits for the whole payload: with a prefix of 10 and only 7 bytes after it, nothing is taken
    // yet.
    if (buffer_.size() - 4 < static_cast<qsizetype>(size)) return std::nullopt;
    QByteArray payload = buffer_.mid(4, size);
    buffer_.remove(0, 4 + static_cast<qsizetype>(size));
    return payload;
}

}  // namespace qn::wire
