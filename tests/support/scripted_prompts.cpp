/*
 * Each prompt method records its request, then pops the next queued answer of its kind. When that
 * queue is empty it returns a default instead.
 */
#include "scripted_prompts.h"

namespace qn::test {

namespace {
// Moves the front out and removes it, or returns `fallback` untouched when the queue is empty.
template <typename T>
T takeFront(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
}  // namespace

Answer ScriptedPrompts::messageBox(const MessageBoxRequest& request) {
    boxes.append(request);
    // The default is Ok only when the buttons are exactly Ok; any other set gets Yes.
    return takeFront(answers, request.buttons == Buttons::Ok ? Answer::Ok : Answer::Yes);
}

QStringList ScriptedPrompts::openFiles(const OpenFilesRequest& request) {
    fileRequests.append(request);
    return takeFront(files, QStringList{});
}

QString ScriptedPrompts::pickFolder(const QString& title, const QString& startFolder) {
    folderRequests.append({title, startFolder});
    return takeFront(folders, QString{});
}

QString ScriptedPrompts::inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) {
    inputRequests.append({prompt, title, defaultText});
    return takeFront(inputs, QString{});
}

}  // namespace qn::test
