#pragma once

#include <QByteArray>

// The GNU build-id of an ELF file: the linker's hash of the program's
// content, kept in a note. Two files with the same build-id are the same
// program, whatever they are called.
namespace ElfBuildId {

// The build-id of the ELF file open at `fd`, in lower-case hex; empty for a
// file that is no ELF or has no build-id. Reads the headers and the note
// segments only, a few kilobytes.
QByteArray read(int fd);

// The same from ELF bytes in memory (as far as they go).
QByteArray fromBytes(const QByteArray &bytes);

} // namespace ElfBuildId
