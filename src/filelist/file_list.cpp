/*
 * Keeps the conversion queue in memory and gives two read helpers that work through any FileList.
 * Items sit in a QStringList at position index - 1, so every public index is 1-based and passes
 * through check, which raises invalidCall outside 1..Count. The selection is a plain index that
 * Remove shifts and Clear resets.
 */
#include "filelist/file_list.h"

#include "platform/runtime_error.h"

namespace qn {

bool ListContains(const FileList& list, const QString& text) {
    bool found = false;
    const int count = list.Count();
    for (int i = 1; i <= count; ++i)
        if (list.ItemText(i) == text) found = true;
    return found;
}

QStringList ItemTexts(const FileList& list) {
    QStringList texts;
    texts.reserve(list.Count());
    for (int i = 1; i <= list.Count(); ++i) texts.append(list.ItemText(i));
    return texts;
}

int MemoryFileList::Count() const {
    return int(items_.size());
}

void MemoryFileList::check(int index) const {
    if (index < 1 || index > Count()) throw err::invalidCall();
}

QString MemoryFileList::ItemText(int index) const {
    check(index);
    return items_[index - 1];
}

void MemoryFileList::SetItemText(int index, const QString& text) {
    check(index);
    items_[index - 1] = text;
}

void MemoryFileList::Add(const QString& text) {
    items_.append(text);
}

void MemoryFileList::Remove(int index) {
    check(index);
    items_.removeAt(index - 1);
    // Example with item 3 selected: removing 2 makes it 2, removing 3 makes it 0, removing 4
    // leaves it 3.
    if (selected_ == index)
        selected_ = 0;
    else if (selected_ > index)
        --selected_;
}

void MemoryFileList::Clear() {
    items_.clear();
    selected_ = 0;
}

void MemoryFileList::SelectItem(int index) {
    check(index);
    selected_ = index;
}

void MemoryFileList::EnsureVisible(int index) {
    check(index);
    lastVisible_ = index;
}

}  // namespace qn
