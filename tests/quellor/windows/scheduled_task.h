// The test's own way into the Task Scheduler: makes, finds and removes
// tasks through COM, independently of the utility's code. COM must be
// initialised on the calling thread.
#pragma once

#include <string>

namespace scheduled_task {

// Registers a task for the calling user (interactive token) in `folder`
// ("\\" is the root, created when missing); true on success.
bool register_task(const std::wstring &folder, const std::wstring &name);

bool exists(const std::wstring &folder, const std::wstring &name);

// Removes the task if it is there.
void remove(const std::wstring &folder, const std::wstring &name);

// Removes a folder below the root once it is empty.
void remove_folder(const std::wstring &folder);

}  // namespace scheduled_task
