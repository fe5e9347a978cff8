// hanging-fuse SOURCE MOUNTPOINT: a FUSE file system holding one file,
// "program", with the bytes of SOURCE. Stop this process (SIGSTOP) and every
// read of the file that the kernel does not answer from its cache waits for
// ever: what a user's own FUSE daemon can do to whoever reads its files.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char *data;
static size_t size;

static int getAttributes(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, "/program") == 0) {
        st->st_mode = S_IFREG | 0755;
        st->st_nlink = 1;
        st->st_size = (off_t)size;
        return 0;
    }
    return -ENOENT;
}

static int openFile(const char *path, struct fuse_file_info *fi)
{
    (void)fi;
    return strcmp(path, "/program") == 0 ? 0 : -ENOENT;
}

static int readFile(const char *path, char *buffer, size_t wanted, off_t offset, struct fuse_file_info *fi)
{
    (void)path;
    (void)fi;
    if (offset < 0 || (size_t)offset >= size)
        return 0;
    if (wanted > size - (size_t)offset)
        wanted = size - (size_t)offset;
    memcpy(buffer, data + offset, wanted);
    return (int)wanted;
}

static const struct fuse_operations operations = {
    .getattr = getAttributes,
    .open = openFile,
    .read = readFile,
};

int main(int argc, char *argv[])
{
    if (argc != 3) {
        fprintf(stderr, "usage: hanging-fuse SOURCE MOUNTPOINT\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        return 1;
    size = (size_t)info.st_size;
    data = malloc(size ? size : 1);
    for (size_t done = 0; done < size;) {
        const ssize_t n = read(fd, data + done, size - done);
        if (n <= 0)
            return 1;
        done += (size_t)n;
    }
    close(fd);
    // In the foreground, one thread: once stopped, nothing answers. The
    // kernel keeps no names or attributes either, so that every look waits
    // from the moment this stops.
    char *args[] = {argv[0], "-f", "-s", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0", argv[2], NULL};
    return fuse_main(6, args, &operations, NULL);
}
