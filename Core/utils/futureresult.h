#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

// Hands a future's result to `done` on the thread of `context` once the work
// has ended, and not at all when `context` has gone first (or the work threw
// or was cancelled). Called on the thread `context` lives in.
//
// Used in place of QFuture::then(context, ...): on this Qt, a continuation
// attached while the work is ending can be run twice, and the second run
// finds its promise already moved away and crashes. A watcher takes the end
// once, under the future's own lock, and goes with its context.
template <typename T, typename Done>
void whenFinished(QFuture<T> future, QObject *context, Done &&done)
{
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> ended = watcher->future();
                         if (ended.isCanceled())
                             return;
                         if constexpr (std::is_void_v<T>)
                             done();
                         else
                             done(ended.result());
                     });
    watcher->setFuture(std::move(future));
}

// Hands on, now, the results of work that has ended to their receivers on
// this thread (whenFinished), as a close that waits for its work does.
inline void deliverFinishedResults()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
}
