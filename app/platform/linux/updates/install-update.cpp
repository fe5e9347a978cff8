// inkfence-install-update VERSION SIGNATURE: installs the Inkfence package
// on standard input, run as root through pkexec. Nothing the user can write
// is read after the check: the bytes are read once into this process, their
// signature checked under the key built into this program, and only then
// written into a folder of root's own, where the package's own name and
// version are read back and apt-get installs it. A package that is not
// Inkfence, not the version offered, or not newer than the one installed is
// refused. Each refusal says why in one line on standard error; the exit
// status tells them apart (see Status).

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

enum Status {
    Installed = 0,
    Usage = 2,
    NoKey = 3,
    BadSignature = 4,
    NotThatPackage = 5,
    NotNewer = 6,
    InstallFailed = 7,
    NoWorkFolder = 8,
};

constexpr size_t maxPackageBytes = size_t(512) << 20;

int refuse(Status status, const char *why)
{
    std::fprintf(stderr, "inkfence-install-update: %s\n", why);
    return status;
}

std::optional<std::string> fromBase64(const char *text, size_t size)
{
    std::string out(size, '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text, std::strlen(text), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL)
            != 0
        || length != size)
        return std::nullopt;
    return out;
}

// A version as Debian writes them, and nothing a command could take for
// an option.
bool isVersion(const char *text)
{
    const size_t n = std::strlen(text);
    if (n == 0 || n > 64 || !std::isalnum(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && !std::strchr(".+~:-", c))
            return false;
    }
    return true;
}

// Runs a program of the system with a clean environment; its exit status,
// and what it printed when `out` is given.
int run(const std::vector<std::string> &argv, std::string *out = nullptr)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char lang[] = "LC_ALL=C";
    char frontend[] = "DEBIAN_FRONTEND=noninteractive";
    char *env[] = {path, lang, frontend, nullptr};
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(pipeFds[1]);
        char buffer[4096];
        ssize_t n = 0;
        while (spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || out->size() > 65536)
                break;
            out->append(buffer, size_t(n));
        }
        ::close(pipeFds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string field(const std::string &control, const std::string &name)
{
    const std::string key = name + ": ";
    for (size_t at = 0; at < control.size();) {
        const size_t end = control.find('\n', at);
        const std::string line = control.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

// The folder that holds root's copies: made if need be, and refused unless
// it is root's own, a real folder, that no one else may enter.
bool workFolderIsRoots(const char *path)
{
    if (::mkdir(path, 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & 0077) == 0;
}

struct Removed {
    std::string folder, file;
    ~Removed()
    {
        if (!file.empty())
            ::unlink(file.c_str());
        if (!folder.empty())
            ::rmdir(folder.c_str());
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || !isVersion(argv[1]))
        return refuse(Usage, "usage: inkfence-install-update VERSION SIGNATURE < PACKAGE");
    if (::geteuid() != 0)
        return refuse(Usage, "this runs as root, through pkexec");
    if (sodium_init() < 0)
        return refuse(NoKey, "the signature library can't start");
    const auto key = fromBase64(INKFENCE_HELPER_PUBLIC_KEY, crypto_sign_PUBLICKEYBYTES);
    if (!key)
        return refuse(NoKey, "this build has no key to check updates with");
    const auto signature = fromBase64(argv[2], crypto_sign_BYTES);
    if (!signature)
        return refuse(BadSignature, "the signature is not 64 bytes of Base64");

    // Read once, into this process: what is checked is what gets installed.
    std::string package;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(BadSignature, "the package could not be read");
        if (n == 0)
            break;
        if (package.size() + size_t(n) > maxPackageBytes)
            return refuse(BadSignature, "the package is larger than any Inkfence package");
        package.append(buffer, size_t(n));
    }
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->data()),
                                    reinterpret_cast<const unsigned char *>(package.data()), package.size(),
                                    reinterpret_cast<const unsigned char *>(key->data()))
        != 0)
        return refuse(BadSignature, "the package's signature does not hold");

    if (!workFolderIsRoots(INKFENCE_HELPER_WORK_DIR))
        return refuse(NoWorkFolder, "the folder for updates is not root's own");
    std::string folder = std::string(INKFENCE_HELPER_WORK_DIR) + "/update-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return refuse(NoWorkFolder, "no folder for the update could be made");
    Removed removed{folder, {}};
    const std::string file = folder + "/inkfence.deb";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return refuse(NoWorkFolder, "the update could not be written");
    removed.file = file;
    size_t written = 0;
    while (written < package.size()) {
        const ssize_t n = ::write(fd, package.data() + written, package.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return refuse(NoWorkFolder, "the update could not be written");
        }
        written += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);

    // What the package says it is, read from root's copy.
    std::string control;
    if (run({INKFENCE_HELPER_DPKG_DEB, "--field", file, "Package", "Version"}, &control) != 0)
        return refuse(NotThatPackage, "the file is not a Debian package");
    if (field(control, "Package") != "inkfence")
        return refuse(NotThatPackage, "the package is not Inkfence");
    if (field(control, "Version") != argv[1])
        return refuse(NotThatPackage, "the package is not the version offered");
    std::string installed;
    if (run({INKFENCE_HELPER_DPKG_QUERY, "--show", "--showformat=${Version}", "inkfence"}, &installed) == 0
        && !installed.empty()
        && run({INKFENCE_HELPER_DPKG, "--compare-versions", argv[1], "gt", installed}) != 0)
        return refuse(NotNewer, "the package is not newer than the Inkfence installed");

    if (run({INKFENCE_HELPER_APT_GET, "install", "--yes", file}) != 0)
        return refuse(InstallFailed, "apt-get could not install the package");
    return Installed;
}
