#pragma once
// The queue of documents to convert: an ordered list of full paths, addressed from 1 to Count.
// Items carry one text and nothing else; new items always go to the end, and the order is the
// order of conversion. The window shows it as a list widget, the command line keeps it in memory.

#include <QString>
#include <QStringList>

namespace qn {

class FileList {
  public:
    virtual ~FileList() = default;

    virtual int Count() const = 0;
    // Out-of-range indices raise error 5 (invalid procedure call).
    virtual QString ItemText(int index) const = 0;
    virtual void SetItemText(int index, const QString& text) = 0;
    virtual void Add(const QString& text) = 0;
    // Later items move up by one; the selection follows the item it was on.
    virtual void Remove(int index) = 0;
    virtual void Clear() = 0;
    // 0 when no item is selected.
    virtual int SelectedIndex() const = 0;
    virtual void SelectItem(int index) = 0;
    virtual void EnsureVisible(int index) = 0;
};

// True when some item's text equals `text` exactly (case-sensitive). Looks at every item.
bool ListContains(const FileList& list, const QString& text);

// All item texts, in order.
QStringList ItemTexts(const FileList& list);

class MemoryFileList : public FileList {
  public:
    MemoryFileList() = default;
    explicit MemoryFileList(QStringList items) : items_(std::move(items)) {}

    int Count() const override;
    QString ItemText(int index) const override;
    void SetItemText(int index, const QString& text) override;
    void Add(const QString& text) override;
    void Remove(int index) override;
    void Clear() override;
    int SelectedIndex() const override { return selected_; }
    void SelectItem(int index) override;
    void EnsureVisible(int index) override;

    // The index last made visible; 0 before any. For tests of edge scrolling.
    int LastMadeVisible() const { return lastVisible_; }

  private:
    void check(int index) const;

    QStringList items_;
    int selected_ = 0;
    int lastVisible_ = 0;
};

}  // namespace qn
