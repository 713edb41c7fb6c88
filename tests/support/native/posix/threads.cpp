/*
 * Takes thread names from the comm files under /proc and the stack size from the thread's pthread
 * attributes.
 */
#include "native/threads.h"

#include <pthread.h>

#include "platform/files.h"

namespace zorv {
namespace {

std::string NameIn(const std::string& comm) {
  std::string name = FileToString(comm);
  // The kernel ends the name with a newline, which is not part of it.
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

}  // namespace

TStrings ThreadNames() {
  TStrings names;
  for (const TFolderEntry& task : ListFolder("/proc/self/task")) {
    // Caught for each thread separately, so that one ending between the listing and the reading
    // does not lose the others.
    try {
      if (std::string name = NameIn("/proc/self/task/" + task.name + "/comm"); !name.empty())
        names.push_back(std::move(name));
    } catch (const ESystemError&) {
      // it has ended meanwhile
    }
  }
  return names;
}

std::string CurrentThreadName() { return NameIn("/proc/thread-self/comm"); }

size_t CurrentThreadStackSize() {
  pthread_attr_t attributes;
  // This call also initializes the attributes, which must be destroyed afterwards.
  pthread_getattr_np(pthread_self(), &attributes);
  size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

}  // namespace zorv
