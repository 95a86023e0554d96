#pragma once
// Kills a process at a chosen moment of a save. Every save writes its bytes
// under a temporary name and only then changes names on the disk (a rename
// over the old file, the removal of a file), so a kill at any moment leaves
// the disk as a kill just before one of these changes does. The test binary
// that uses it has its own rename(2) and unlink(2), which every one of the
// process goes through (the program's and the Qt library's), and which count
// them. Meant for the body of twtest::inChild.
namespace twtest {

// From now on the process is killed (SIGKILL) just before its n-th change of
// a name on the disk, counting from 1; 0 never kills.
void killBeforeNameChange(int n);
// The changes of names made since the last killBeforeNameChange.
int nameChanges();

} // namespace twtest
