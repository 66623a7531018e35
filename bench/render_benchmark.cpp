// The render stage alone: every document of a folder printed to PDF on R word-processor instances
// at once (R = 1, then R = 2), without the converter stage, once the R instances have started.
// Then pdf2djvu on the PDFs of the first pass, one document at a time, for its CPU cost, and from
// both costs a model of the documents per minute on bigger machines, for one render instance and
// for the default number.
//   quennivar_render_benchmark PROGRAM_FOLDER INPUT_FOLDER WORK_FOLDER

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <numeric>
#include <tuple>
#include <vector>

#include "convert/converter_command.h"
#include "convert/pdf_writer_record.h"
#include "convert/render_job.h"
#include "convert/render_jobs.h"
#include "convert/word1.h"
#include "platform/child_process.h"
#include "platform/server_pool.h"

namespace {

// CPU so far of `pid` and of all its descendants (a server, its sandbox and soffice), from /proc.
double treeCpuSeconds(pid_t pid) {
    double seconds = 0;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the name, which may hold spaces: utime and stime are the 12th and 13th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            seconds += (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
    }
    for (const QString& task : QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs)) {
        QFile children(QString("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty()) seconds += treeCpuSeconds(child.trimmed().toInt());
    }
    return seconds;
}

// CPU of the live word-processor servers and everything under them.
double serversCpuSeconds() {
    double seconds = 0;
    for (const pid_t pid : qn::ServerPool::instance().processIds()) seconds += treeCpuSeconds(pid);
    return seconds;
}

// CPU of ended children (pdf2djvu).
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Ends every server and waits (bounded) until the pool has reaped them, so their CPU is counted.
void endServers() {
    qn::ServerPool& pool = qn::ServerPool::instance();
    pool.terminateAll();
    const QDeadlineTimer deadline(30000);
    while (!pool.processIds().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

struct Pass {
    int rendered = 0;
    int failed = 0;
    double startSeconds = 0;  // the warm-up: starting the R instances
    double seconds = 0;
    double cpuSeconds = 0;  // of the servers and their soffice, over the timed set only
};

// Renders documents[i] for every i of `order` on at most `instances` jobs at once; returns the
// numbers rendered and failed.
std::pair<int, int> renderEach(const QStringList& documents, const QList<int>& order,
                               const QString& out, int instances, const QString& printer) {
    int rendered = 0, failed = 0;
    std::deque<int> waiting(order.begin(), order.end());
    int running = 0;
    QEventLoop loop;
    std::function<void()> startNext = [&] {
        while (running < instances && !waiting.empty()) {
            const int index = waiting.front();
            waiting.pop_front();
            auto* job = new qn::RenderJob(
                documents[index], QString("%1/%2.pdf").arg(out).arg(index, 4, 10, QChar('0')),
                qn::RenderLimits{printer, 600, 60});
            ++running;
            const auto ended = [&, job](bool ok) {
                ++(ok ? rendered : failed);
                --running;
                job->deleteLater();
                startNext();
                if (running == 0 && waiting.empty()) loop.quit();
            };
            QObject::connect(job, &qn::RenderJob::rendered, [ended] { ended(true); });
            QObject::connect(job, &qn::RenderJob::failed, [ended] { ended(false); });
            job->start();
        }
    };
    startNext();
    if (running > 0) loop.exec();
    return {rendered, failed};
}

// The first `instances` documents start the instances (a run pays that once, whatever its
// length); then the whole set is timed on the running instances. An instance is retired after 50
// documents, as in a run: a set longer than that pays the restarts, and the CPU of a retired
// process is not counted.
Pass renderAll(const QStringList& documents, const QString& out, int instances,
               const QString& printer) {
    Pass pass;
    QElapsedTimer clock;
    clock.start();
    QList<int> all(documents.size());
    std::iota(all.begin(), all.end(), 0);
    const QList<int> warmUp = all.mid(0, instances);
    renderEach(documents, warmUp, out + "/warm-up", instances, printer);
    pass.startSeconds = clock.restart() / 1000.0;
    const double cpuBefore = serversCpuSeconds();
    std::tie(pass.rendered, pass.failed) = renderEach(documents, all, out, instances, printer);
    pass.seconds = clock.elapsed() / 1000.0;
    pass.cpuSeconds = serversCpuSeconds() - cpuBefore;
    endServers();
    return pass;
}

// pdf2djvu's CPU over every PDF of `folder`, one at a time and on one thread.
double converterCpuSeconds(const QString& folder, const QString& programFolder) {
    const QString converter = qn::ConverterProgramPath(programFolder);
    const double before = childrenCpuSeconds();
    for (const QString& name : QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
        QProcess process;
        process.start(converter,
                      {"-j", "1", "-o", folder + "/" + name + ".djvu", folder + "/" + name});
        process.waitForFinished(-1);
    }
    return childrenCpuSeconds() - before;
}

double perMinute(int documents, double seconds) {
    return seconds > 0 ? documents * 60.0 / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER INPUT_FOLDER WORK_FOLDER\n", argv[0]);
        return 2;
    }
    const QString programFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QDir in(QString::fromLocal8Bit(argv[2]));
    const QString work = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    QStringList documents;
    for (const QString& name : in.entryList(QDir::Files, QDir::Name))
        documents << in.absoluteFilePath(name);
    const int total = int(documents.size());
    const QString printer = qn::ActivePrinterFor(qn::kPdfWriterName);

    std::printf("documents: %d, CPUs: %d\n", total, QThread::idealThreadCount());
    endServers();  // each pass starts its own
    // Three rounds of R = 1 then R = 2, so that a passing load falls on both; medians compared.
    constexpr int kRounds = 3;
    std::vector<Pass> passes[2];
    for (int round = 1; round <= kRounds; ++round) {
        for (int instances = 1; instances <= 2; ++instances) {
            const QString out = QString("%1/render-%2-%3").arg(work).arg(instances).arg(round);
            QDir().mkpath(out + "/warm-up");
            const Pass pass = renderAll(documents, out, instances, printer);
            passes[instances - 1].push_back(pass);
            std::printf(
                "render only, R = %d: instances started in %.1f s; then %d rendered, %d failed in "
                "%.1f s, %.1f documents/min, LibreOffice CPU %.3f s per document\n",
                instances, pass.startSeconds, pass.rendered, pass.failed, pass.seconds,
                perMinute(total, pass.seconds), pass.cpuSeconds / total);
        }
    }
    const auto median = [](std::vector<Pass> all, double Pass::*field) {
        std::sort(all.begin(), all.end(),
                  [field](const Pass& a, const Pass& b) { return a.*field < b.*field; });
        return all[all.size() / 2].*field;
    };
    const double oneSeconds = median(passes[0], &Pass::seconds);
    const double twoSeconds = median(passes[1], &Pass::seconds);
    std::printf("median of %d: R = 1 %.1f documents/min, R = 2 %.1f documents/min: %.2f times\n",
                kRounds, perMinute(total, oneSeconds), perMinute(total, twoSeconds),
                oneSeconds / twoSeconds);

    // The model: each stage's CPU per document; C cores at most C / (r + c) documents a second,
    // R render instances at most R / r.
    const double r = median(passes[0], &Pass::cpuSeconds) / total;
    const double c = converterCpuSeconds(work + "/render-1-1", programFolder) / total;
    std::printf("per document: render %.3f s CPU, convert %.3f s CPU\n", r, c);
    std::printf("%6s %10s %14s %12s %10s\n", "cores", "limit/min", "one render/min", "default R",
                "R/min");
    for (const int cores : {2, 8, 16, 64}) {
        const double limit = cores / (r + c) * 60;
        // A machine with 2 GiB a core: memory does not bind the default there.
        const int defaultR = qn::DefaultRenderJobs(cores, qint64(cores) * 2 * 1024 * 1024 * 1024);
        const double one = std::min(limit, 60 / r);
        const double many = std::min(limit, defaultR * 60 / r);
        std::printf("%6d %10.0f %8.0f (%3.0f%%) %12d %4.0f (%3.0f%%)\n", cores, limit, one,
                    100 * one / limit, defaultR, many, 100 * many / limit);
    }
    qn::KillAllChildren();
    return 0;
}
