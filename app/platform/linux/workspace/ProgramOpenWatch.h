#pragma once

#include <QByteArrayList>
#include <QHash>
#include <QObject>

class QSocketNotifier;
class QTimer;

// Tells at once when one of the given program files is opened, as the
// kernel does when it starts one (inotify's IN_OPEN comes from the exec
// too), so that the launch of a watched program is read within moments
// rather than at the next tick. A file that is replaced (a package
// upgrade) is watched again at its path. Where inotify can't be had, it
// tells nothing, and the ticks find every launch as before.
class ProgramOpenWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int rewatchMs = 1000;
    static constexpr int maxRetries = 10;

    explicit ProgramOpenWatch(QObject *parent = nullptr);
    ~ProgramOpenWatch() override;

    // Watches these files, in place of those watched before.
    void watch(const QByteArrayList &paths);

    // The dynamic loader of this process (found where the kernel mapped it),
    // which the exec of every dynamically linked program opens too, a
    // renamed copy's included; empty for a static build.
    static QByteArray dynamicLoader();
    bool isWatching(const QByteArray &path) const { return m_byDescriptor.key(path, -1) >= 0; }

Q_SIGNALS:
    void opened();

private:
    void readEvents();
    void rewatchGone();
    void replaced(int wd);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_rewatch = nullptr;
    QByteArrayList m_paths;
    int m_retries = 0;
    QHash<int, QByteArray> m_byDescriptor;
};
