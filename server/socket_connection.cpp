/*
 * Opens a UNO connection by connecting to a Unix socket of this user's inside a given folder, and
 * wraps the socket in an XConnection that the URP bridge reads and writes. The folder is opened
 * once with O_NOFOLLOW, and both the ownership check and the connect go through that descriptor's
 * /proc/self/fd path, so they reach the same folder. The connection object owns the socket
 * descriptor and closes it when destroyed.
 */
#include "socket_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <com/sun/star/io/IOException.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "uno_strings.h"

namespace qn::server {

using namespace css;

namespace {

class SocketConnection : public cppu::WeakImplHelper1<connection::XConnection> {
  public:
    SocketConnection(int fd, const QString& description)
        : fd_(fd), description_(toOU(description)) {}
    ~SocketConnection() override { ::close(fd_); }

    sal_Int32 SAL_CALL read(uno::Sequence<sal_Int8>& bytes, sal_Int32 count) override {
        // The bridge wants all `count` bytes; fewer only at the end of the stream.
        bytes.realloc(count);
        sal_Int32 done = 0;
        while (done < count) {
            // recv may return fewer bytes than asked, so the loop gathers them until count is
            // reached or the stream ends, retrying after EINTR.
            const ssize_t n = ::recv(fd_, bytes.getArray() + done, count - done, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw io::IOException(toOU(QStringLiteral("read: %1").arg(errnoText())));
            if (n == 0) break;
            done += sal_Int32(n);
        }
        // Shrinks the sequence to what arrived, so at the end of the stream the caller sees a
        // short result, for example 3 bytes when 8 were asked.
        bytes.realloc(done);
        return done;
    }

    void SAL_CALL write(const uno::Sequence<sal_Int8>& bytes) override {
        sal_Int32 done = 0;
        while (done < bytes.getLength()) {
            const ssize_t n =
                ::send(fd_, bytes.getConstArray() + done, bytes.getLength() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw io::IOException(toOU(QStringLiteral("write: %1").arg(errnoText())));
            done += sal_Int32(n);
        }
    }

    void SAL_CALL flush() override {}

    // Wakes a reader blocked on another thread; the descriptor itself goes with the object, so
    // its number cannot be reused under that reader.
    void SAL_CALL close() override { ::shutdown(fd_, SHUT_RDWR); }

    rtl::OUString SAL_CALL getDescription() override { return description_; }

  private:
    static QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    const int fd_;
    const rtl::OUString description_;
};

}  // namespace

uno::Reference<connection::XConnection> ConnectToSocket(const QString& folder,
                                                        const QString& name) {
    const int dir = ::open(QFile::encodeName(folder).constData(),
                           O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0) return {};
    const QByteArray native = QFile::encodeName(name);
    struct stat st;
    const bool ours = fstatat(dir, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISSOCK(st.st_mode) && st.st_uid == getuid();
    // The length check below applies to this short /proc form, not to the folder's own path, so
    // for example "/proc/self/fd/7/" plus the name must fit sun_path.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(dir) + '/' + native;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    int fd = -1;
    if (ours && size_t(path.size()) < sizeof(address.sun_path)) {
        std::memcpy(address.sun_path, path.constData(), path.size());
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(dir);
    // A missing folder, a file that is not our socket, a path that is too long, or a socket nobody
    // listens on all return null.
    if (fd < 0) return {};
    return new SocketConnection(fd, folder + QLatin1Char('/') + name);
}

}  // namespace qn::server
