/*
 * Creates a detached thread through a temporary attribute object.
 */
#include "platform/platform_thread.h"

#include <pthread.h>

bool StartDetachedThread(void* (*fn)(void*), void* arg, size_t stackSize) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool ok = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;
  // A zero stackSize keeps the default; a size that pthread rejects means no thread is started.
  if (ok && stackSize) ok = pthread_attr_setstacksize(&attributes, stackSize) == 0;
  pthread_t thread;
  ok = ok && pthread_create(&thread, &attributes, fn, arg) == 0;
  pthread_attr_destroy(&attributes);
  return ok;
}
