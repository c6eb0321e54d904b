#pragma once

// The Linux implementations of the platform services. They are declared here so
// that tests can build them with other roots (a /proc fixture, a sound device).

#include "platform/desktop_background.h"
#include "platform/media_controls.h"
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace velmora::linuxos {

class LinuxFolders : public Folders {
public:
    std::string exeFolder() const override;
    std::string exePath() const override;
    std::string programFilesFolder() const override;
    std::string tempFolder() const override;
    std::string appDataFolder() const override;
};

class LinuxFiles : public Files {
public:
    bool fileExists(const std::string& path) const override;
    bool folderExists(const std::string& path) const override;
    std::optional<std::uint64_t> freeSpace(const std::string& folder) const override;
    bool removeFile(const std::string& path) override;
    bool createFolder(const std::string& path) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    bool copyFile(const std::string& from, const std::string& to) override;
    bool moveFile(const std::string& from, const std::string& to) override;
    std::vector<FolderEntry> listFolder(const std::string& path) const override;
    std::string readFile(const std::string& path) const override;
    void writeFile(const std::string& path, const std::string& bytes) override;
    void createFile(const std::string& path, const std::string& bytes) override;
    void appendFile(const std::string& path, const std::string& bytes) override;
    bool makeExecutable(const std::string& path) override;
    bool createNewFile(const std::string& path) override;
    void writePrivateFile(const std::string& path, const std::string& bytes) override;
    void replaceFile(const std::string& path, const std::string& bytes, const std::string& backup,
                     bool executable) override;
};

// Processes under a proc file system root ("/proc" on a running system).
class LinuxProcesses : public Processes {
public:
    explicit LinuxProcesses(std::string procRoot = "/proc")
        : m_root(std::move(procRoot)) {}
    std::vector<ProcessEntry> list() const override;
    // Only a process of our own user (by the owner of its entry in the
    // process list folder) is asked to end.
    bool terminate(std::uint32_t pid) override;

private:
    std::string m_root;
    mutable std::mutex m_mutex;
    mutable std::size_t m_lastCount = 0;
    // The command names of the processes without a readable program link,
    // by process number, as the last list found them.
    mutable std::unordered_map<std::uint32_t, std::string> m_commandNames;
};

class LinuxLauncher : public Launcher {
public:
    int launch(const std::string& program, const std::string& parameters,
               const std::string& workingFolder) override;
    void shellOpen(const std::string& target) override;
    void startInstance(const std::string& exePath) override;
    std::string findProgram(const std::string& program) const override;
    std::optional<ProgramExit> programExit(int pid) const override;
};

// Starts `path` (a full path or a name on PATH) with exactly `arguments`, in a
// session of its own with standard input and output on /dev/null, in
// `workingFolder` (empty: ours). Returns the process id, or 0 when it could not
// be started. Nothing waits for the program.
int spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder);

class LinuxPlayerLibrary : public PlayerLibrary {
public:
    explicit LinuxPlayerLibrary(std::string libraryName = "libvlc.so.5")
        : m_name(std::move(libraryName)) {}
    std::string version() const override;

private:
    std::string m_name;
};

class LinuxClock : public Clock {
public:
    LocalTime localTime() const override;
    double nowDays() const override;
    std::int64_t utcMilliseconds() const override;
    void sleepMs(int ms) override;
};

// Plays through an ALSA device ("default" on a running system).
class LinuxSound : public Sound {
public:
    explicit LinuxSound(std::string device = "default")
        : m_device(std::move(device)) {}
    void playWave(std::string_view waveImage) override;

private:
    std::string m_device;
};

// The media controls as an MPRIS 2 player on a D-Bus bus: the session bus, or
// the bus at `busAddress` (a test's own). Needs the program's Qt event loop.
class MprisMediaControls : public MediaControls {
public:
    // The player's name on the bus, as the desktop's tools find it.
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.velmora";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisMediaControls(std::string busAddress = {});
    ~MprisMediaControls() override;
    bool start(Handler handler, std::string& why) override;
    void publish(const State& state) override;
    void stop() override;

private:
    class Bus;
    std::string m_busAddress;
    std::unique_ptr<Bus> m_bus;
};

// The desktop background in an X11 session, through the window manager.
class X11DesktopBackground : public DesktopBackground {
public:
    struct Bounds {
        int windowMs = 30000; // for the player's window to appear
        int confirmMs = 5000; // for the window manager to do what it was asked
        int focusMs = 10000;  // for the player's window to take the focus it returns
    };
    X11DesktopBackground();
    explicit X11DesktopBackground(Bounds bounds);
    ~X11DesktopBackground() override;
    X11DesktopBackground(const X11DesktopBackground&) = delete;
    X11DesktopBackground& operator=(const X11DesktopBackground&) = delete;
    // Both from one thread.
    void start(std::uint32_t pid, Report report) override;
    void returnFocus(std::uint32_t pid, Report report) override;
    void cancel() override;

private:
    Bounds m_bounds;
    std::thread m_worker;
    int m_cancel = -1; // an eventfd the running request watches
};

// A parsed RIFF/WAVE PCM image.
struct WaveFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::string_view samples;
};
// False when the image is not a PCM RIFF/WAVE image that can be played.
bool parseWave(std::string_view image, WaveFormat& format);

} // namespace velmora::linuxos
