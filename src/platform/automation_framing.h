#pragma once
// Messages framed on a file descriptor (socket or pipe): a 4-byte big-endian length followed by
// the payload.

#include <QByteArray>
#include <optional>

namespace qn::wire {

constexpr qsizetype kMaxMessageSize = 16 * 1024 * 1024;

// The 4-byte big-endian length prefix followed by the payload.
QByteArray Frame(const QByteArray& payload);

// Writes one whole framed message, retrying on EINTR and short writes; blocks on a blocking fd,
// waits with poll() on a non-blocking one, for at most `timeoutMs` in all (-1: no bound). No
// SIGPIPE on a closed socket. False on any failure, the bound, or an oversized payload.
bool WriteMessage(int fd, const QByteArray& payload, int timeoutMs = -1);

// Reads exactly one message, blocking. nullopt on end of file, error or an oversized length.
// Reads no byte beyond the message, so it may be mixed with MessageReader only before it.
std::optional<QByteArray> ReadMessage(int fd);

// Incremental reader for event-driven use: feed bytes as they arrive, take complete messages.
class MessageReader {
  public:
    enum class Status { Data, WouldBlock, Closed, Failed };

    void append(const char* data, qsizetype size);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }

    // One read() from fd into the buffer: Data when bytes came, WouldBlock on EAGAIN, Closed
    // at end of file, Failed on an error.
    Status readFrom(int fd);

    // The next complete message, if buffered. Once an oversized length is seen the reader is
    // failed and returns nothing more.
    std::optional<QByteArray> takeMessage();
    bool failed() const { return failed_; }

  private:
    QByteArray buffer_;
    bool failed_ = false;
};

}  // namespace qn::wire
