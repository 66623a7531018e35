#include "app/widgets/pointer_pictures.h"

#include <QFile>
#include <QPixmap>
#include <QtEndian>

namespace qn {

namespace {
// A cursor file keeps the hot spot of its first picture where an icon keeps planes and depth.
QPoint hotSpotOf(const QByteArray& bytes) {
    if (bytes.size() < 22) return {};
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint16>(data + 2) != 2) return {};
    return {qFromLittleEndian<quint16>(data + 10), qFromLittleEndian<quint16>(data + 12)};
}
}  // namespace

std::optional<QCursor> LoadPointerFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QPixmap picture;
    if (!picture.loadFromData(bytes, "ICO") && !picture.loadFromData(bytes)) return std::nullopt;
    const QPoint hot = hotSpotOf(bytes);
    return QCursor(picture, hot.x(), hot.y());
}

}  // namespace qn
