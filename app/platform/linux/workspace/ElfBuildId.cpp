#include "platform/linux/workspace/ElfBuildId.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <functional>
#include <unistd.h>

namespace ElfBuildId {

namespace {

// Beyond any real program: bounds what a crafted file can make us read.
constexpr quint64 maxHeaders = 256;
constexpr quint64 maxNoteBytes = 64 * 1024;
constexpr quint32 maxBuildIdBytes = 64;

// Reads `size` bytes at `offset`; false when the file is shorter.
using ReadAt = std::function<bool(quint64 offset, quint64 size, QByteArray &out)>;

template <typename T>
T field(const QByteArray &bytes, qsizetype at, bool swap)
{
    T value{};
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    if (swap) {
        T swapped{};
        auto *from = reinterpret_cast<const unsigned char *>(&value);
        auto *to = reinterpret_cast<unsigned char *>(&swapped);
        for (size_t i = 0; i < sizeof value; ++i)
            to[i] = from[sizeof value - 1 - i];
        value = swapped;
    }
    return value;
}

constexpr quint32 align4(quint32 n)
{
    return (n + 3u) & ~3u;
}

QByteArray fromNotes(const QByteArray &notes, bool swap)
{
    qsizetype at = 0;
    while (at + 12 <= notes.size()) {
        const quint32 nameSize = field<quint32>(notes, at, swap);
        const quint32 descSize = field<quint32>(notes, at + 4, swap);
        const quint32 type = field<quint32>(notes, at + 8, swap);
        at += 12;
        if (nameSize > quint32(notes.size()) || descSize > quint32(notes.size()))
            return {};
        const qsizetype desc = at + align4(nameSize);
        const qsizetype next = desc + align4(descSize);
        if (next > notes.size() + 3 || desc + qsizetype(descSize) > notes.size())
            return {};
        if (type == NT_GNU_BUILD_ID && nameSize == 4 && notes.mid(at, 4) == QByteArrayView("GNU\0", 4)
            && descSize > 0 && descSize <= maxBuildIdBytes)
            return notes.mid(desc, descSize).toHex();
        at = next;
    }
    return {};
}

QByteArray find(const ReadAt &readAt)
{
    QByteArray header;
    if (!readAt(0, EI_NIDENT, header) || std::memcmp(header.constData(), ELFMAG, SELFMAG) != 0)
        return {};
    const bool wide = header[EI_CLASS] == ELFCLASS64;
    if (!wide && header[EI_CLASS] != ELFCLASS32)
        return {};
    const bool little = header[EI_DATA] == ELFDATA2LSB;
    if (!little && header[EI_DATA] != ELFDATA2MSB)
        return {};
    const bool swap = little != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const quint64 headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!readAt(0, headerSize, header))
        return {};
    quint64 phoff = 0;
    quint64 phentsize = 0;
    quint64 phnum = 0;
    if (wide) {
        phoff = field<quint64>(header, offsetof(Elf64_Ehdr, e_phoff), swap);
        phentsize = field<quint16>(header, offsetof(Elf64_Ehdr, e_phentsize), swap);
        phnum = field<quint16>(header, offsetof(Elf64_Ehdr, e_phnum), swap);
    } else {
        phoff = field<quint32>(header, offsetof(Elf32_Ehdr, e_phoff), swap);
        phentsize = field<quint16>(header, offsetof(Elf32_Ehdr, e_phentsize), swap);
        phnum = field<quint16>(header, offsetof(Elf32_Ehdr, e_phnum), swap);
    }
    const quint64 entrySize = wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    if (phnum == 0 || phnum > maxHeaders || phentsize < entrySize)
        return {};
    QByteArray table;
    if (!readAt(phoff, phnum * phentsize, table))
        return {};
    for (quint64 i = 0; i < phnum; ++i) {
        const qsizetype at = qsizetype(i * phentsize);
        quint64 type = 0;
        quint64 offset = 0;
        quint64 size = 0;
        if (wide) {
            type = field<quint32>(table, at + offsetof(Elf64_Phdr, p_type), swap);
            offset = field<quint64>(table, at + offsetof(Elf64_Phdr, p_offset), swap);
            size = field<quint64>(table, at + offsetof(Elf64_Phdr, p_filesz), swap);
        } else {
            type = field<quint32>(table, at + offsetof(Elf32_Phdr, p_type), swap);
            offset = field<quint32>(table, at + offsetof(Elf32_Phdr, p_offset), swap);
            size = field<quint32>(table, at + offsetof(Elf32_Phdr, p_filesz), swap);
        }
        if (type != PT_NOTE || size == 0 || size > maxNoteBytes)
            continue;
        QByteArray notes;
        if (!readAt(offset, size, notes))
            continue;
        if (QByteArray id = fromNotes(notes, swap); !id.isEmpty())
            return id;
    }
    return {};
}

} // namespace

QByteArray read(int fd)
{
    return find([fd](quint64 offset, quint64 size, QByteArray &out) {
        if (offset > quint64(1) << 40)
            return false;
        out.resize(qsizetype(size));
        quint64 done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += quint64(n);
        }
        return true;
    });
}

QByteArray fromBytes(const QByteArray &bytes)
{
    return find([&bytes](quint64 offset, quint64 size, QByteArray &out) {
        if (offset > quint64(bytes.size()) || size > quint64(bytes.size()) - offset)
            return false;
        out = bytes.mid(qsizetype(offset), qsizetype(size));
        return true;
    });
}

} // namespace ElfBuildId
