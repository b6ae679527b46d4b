// Preloaded into a fuzz target: every thread but the first is held 2 s in
// pthread_getattr_np, once its attribute is filled, as a busy machine may
// hold it. The sanitizer calls it as a thread starts, to learn the thread's
// stack, so for those 2 s that attribute is held only from a stack the
// sanitizer does not know yet.

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int pthread_getattr_np(pthread_t thread, pthread_attr_t *attr)
{
    using Real = int (*)(pthread_t, pthread_attr_t *);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_getattr_np"));
    const int result = real(thread, attr);
    if (syscall(SYS_gettid) != getpid())
        sleep(2);
    return result;
}
