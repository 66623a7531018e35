#include "fs/folder_scan.h"

#include <sys/stat.h>

#include <QFile>
#include <climits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/error_report.h"
#include "fs/native_path.h"
#include "fs/wildcard_match.h"
#include "platform/paced_events.h"

namespace qn {

namespace {

// Step labels that the error box shows.
constexpr int kLineFolderObject = 112;
constexpr int kLineAppendAttributes = 158;

constexpr int kHiddenSystemFolder = attr::kHidden | attr::kSystem | attr::kDirectory;  // 22
constexpr int kHiddenSystemAlias = kHiddenSystemFolder | attr::kAlias;                 // 1046

// Compared for equality, not as masks: any further bit (read-only, archive) keeps the folder.
bool IsHiddenSystemFolder(const PathStatus& status) {
    return (status.attributes == kHiddenSystemFolder || status.attributes == kHiddenSystemAlias) &&
           !status.isRoot;
}

bool IsUnreadable(const RuntimeError& error) {
    return error.number() == err::kPermissionDenied || error.number() == err::kPathNotFound;
}

QString Join(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name + u'/' : folder + u'/' + name + u'/';
}

struct FileIdHash {
    size_t operator()(const FileId& id) const noexcept {
        return std::hash<quint64>()(id.inode) ^ (std::hash<quint64>()(id.device) << 1);
    }
};

class FolderScan {
  public:
    FolderScan(Prompts& prompts, ScanFileSystem& fs) : prompts_(prompts), fs_(fs) {}

    // Levels are walked one after another; the result is the same as nesting once per level.
    void run(QStringList& folders, bool recurse) {
        std::vector<QStringList> levels;
        levels.push_back(scanLevel(folders, true));
        while (recurse && !levels.back().isEmpty()) {
            QStringList deeper = scanLevel(levels.back(), false);
            levels.push_back(std::move(deeper));
        }
        for (const QStringList& level : levels) appendAccepted(level, folders);
    }

  private:
    // Lists the sub-folders of every entry of `list`; removes from `list` the entries that
    // cannot be listed. Gives the sub-folders found, in order.
    QStringList scanLevel(QStringList& list, bool startLevel) {
        QStringList found;
        bool listingTrap = false;  // once a listing has begun, failures only drop folders
        const QStringList entries = list;
        for (const QString& folder : entries) {
            const auto listingFailed = [&](const RuntimeError& error) {
                if (IsUnreadable(error)) list.removeOne(folder);
            };
            if (!fs_.isFolder(folder)) continue;
            if (NativePath(folder).size() >= MaxScanPathBytes()) continue;
            std::optional<PathStatus> status;
            try {
                status = fs_.status(folder);
            } catch (const RuntimeError& error) {
                if (listingTrap) {
                    listingFailed(error);
                    continue;
                }
                ReportError(prompts_, error, where::kScanFolders, kLineFolderObject);
            }
            letEventsRun_();
            if (status && IsHiddenSystemFolder(*status)) continue;
            listingTrap = true;
            if (startLevel && status) {
                if (!entered_.insert(status->id).second) continue;
                claimAncestors(folder);
            }
            try {
                fs_.listSubFolders(folder, [&](const SubFolder& sub) {
                    letEventsRun_();
                    if (!isAcceptableName(sub)) return;
                    if (ancestors_.contains(sub.id) || !entered_.insert(sub.id).second) return;
                    found.append(Join(folder, sub.name));
                });
            } catch (const RuntimeError& error) {
                listingFailed(error);
            }
        }
        return found;
    }

    void appendAccepted(const QStringList& level, QStringList& folders) {
        for (const QString& folder : level) {
            if (!fs_.isFolder(folder)) continue;
            letEventsRun_();
            try {
                if (IsHiddenSystemFolder(fs_.status(folder))) continue;
            } catch (const RuntimeError& error) {
                ReportError(prompts_, error, where::kScanFolders, kLineAppendAttributes);
            }
            folders.append(folder);
        }
    }

    static bool isAcceptableName(const SubFolder& sub) {
        return sub.nameIsExact && QFile::encodeName(sub.name).size() < MaxScanPathBytes() &&
               !HasBadCharacters(sub.name) && sub.name != u"." && sub.name != u"..";
    }

    // A link back to a folder above the start leads round in a circle (a link to "/" would
    // take the scan over the whole disk): such folders are never entered.
    void claimAncestors(const QString& folder) {
        QString up = Join(folder, QStringLiteral(".."));
        for (int level = 0; level < PATH_MAX / 3; ++level, up += QStringLiteral("../")) {
            try {
                if (!ancestors_.insert(fs_.status(up).id).second) return;
            } catch (const RuntimeError&) {
                return;
            }
        }
    }

    Prompts& prompts_;
    ScanFileSystem& fs_;
    // Letting events run for every entry would cost more than the listing itself; a few times
    // per frame keeps the window just as live.
    PacedEvents letEventsRun_{15};
    std::unordered_set<FileId, FileIdHash> entered_;
    std::unordered_set<FileId, FileIdHash> ancestors_;
};

}  // namespace

qsizetype MaxScanPathBytes() {
    return PATH_MAX;
}

void GetSubDirectories2016(QStringList& folders, bool recurse, Prompts& prompts,
                           ScanFileSystem& fs) {
    FolderScan(prompts, fs).run(folders, recurse);
}

bool HasBadCharacters(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            ++i;  // a code point above the BMP: acceptable
            continue;
        }
        if (QChar::isSurrogate(unit)) return true;  // no UTF-8 form: taken as "?"
        if (unit < 32 || (unit >= 127 && unit <= 159) || unit == u'?') return true;
    }
    return false;
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern, ScanFileSystem& fs) {
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList names;
    for (const QString& name : fs.listFileNames(prefix)) {
        if (WildcardMatch(pattern, name)) names.append(name);
    }
    return names;
}

bool IsExistingFile(const QString& path) {
    const QByteArray native = NativePath(path);
    struct stat st {};
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace qn
