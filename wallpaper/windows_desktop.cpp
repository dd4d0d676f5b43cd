// The Windows desktop: a file per monitor through IDesktopWallpaper where the system has
// it, else one spanning file through SystemParametersInfo.
#include <windows.h>
#include <shobjidl.h>

#include "frontend/safe_file.h"
#include "wallpaper/desktop.h"

namespace skyvale {

namespace {

// EnumDisplayMonitors calls this for each monitor, with data the address of windowsMonitors' list.
// TRUE asks for the next one, so a monitor whose details cannot be read is left out without ending
// the listing.
BOOL CALLBACK addMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data)
{
    auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
    MONITORINFOEXA info{};
    // The size tells GetMonitorInfoA that this is the larger structure, with room for the device
    // name.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(handle, &info))
        return TRUE;
    // Right and bottom lie just past the monitor: edges 1920, 0, 4480, 1440 give 2560x1440 at
    // 1920,0. Left and top can be negative, for a monitor left of or above the primary one.
    const RECT& r = info.rcMonitor;
    Monitor m{info.szDevice, {r.left, r.top, r.right - r.left, r.bottom - r.top}};
    // The primary monitor first: it shows picture N.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        monitors.insert(monitors.begin(), m);
    else
        monitors.push_back(m);
    return TRUE;
}

std::string systemMessage(DWORD code)
{
    // Stays empty when Windows has no text for the code, and the number is then given instead.
    // Inserts are ignored because no arguments are passed for them.
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string s = text;
    // System messages end in a full stop and a line break, which would stand badly at the end of
    // our own message.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "error " + std::to_string(code) : s;
}

// COM for the calling thread, for as long as the object lives.
struct ComScope {
    bool ready = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ~ComScope()
    {
        // Only a CoInitializeEx that succeeded is paired with CoUninitialize; that includes the
        // one that finds COM already started on this thread.
        if (ready)
            CoUninitialize();
    }
};

// Needs a live ComScope in the caller, who owns the pointer and must Release it before that scope
// ends. Null when the service cannot be created.
IDesktopWallpaper* desktopWallpaper()
{
    IDesktopWallpaper* wallpaper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_IDesktopWallpaper,
                                reinterpret_cast<void**>(&wallpaper))))
        return nullptr;
    return wallpaper;
}

bool windowsMonitors(std::vector<Monitor>& monitors, std::string& error)
{
    monitors.clear();
    if (!EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors)) ||
        monitors.empty()) {
        error = "Windows lists no monitor";
        return false;
    }
    return true;
}

// Finds out by creating the service and letting it go at once.
bool windowsHasPerMonitorWallpaper()
{
    ComScope com;
    IDesktopWallpaper* wallpaper = desktopWallpaper();
    if (!wallpaper)
        return false;
    wallpaper->Release();
    return true;
}

bool setWindowsPerMonitor(const std::vector<MonitorFile>& files, std::string& error)
{
    ComScope com;
    IDesktopWallpaper* wallpaper = desktopWallpaper();
    if (!wallpaper) {
        error = "this Windows has no desktop wallpaper service for each monitor";
        return false;
    }
    UINT count = 0;
    wallpaper->GetMonitorDevicePathCount(&count);
    std::vector<std::wstring> ids;
    std::vector<ScreenRect> rects;
    for (UINT i = 0; i < count; ++i) {
        LPWSTR id = nullptr;
        RECT r{};
        if (SUCCEEDED(wallpaper->GetMonitorDevicePathAt(i, &id)) && id &&
            SUCCEEDED(wallpaper->GetMonitorRECT(id, &r))) {
            // ids and rects grow together, so one index means the same monitor in both; an entry
            // without a path or rectangle is in neither.
            ids.emplace_back(id);
            rects.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
        // The text was allocated for us by COM and is freed here whether or not the rectangle was
        // had; ids keeps a copy.
        if (id)
            CoTaskMemFree(id);
    }
    std::vector<ScreenRect> planned;
    for (const MonitorFile& f : files)
        planned.push_back(f.monitor.rect);
    // The service names monitors by device path, the plan by the name from GetMonitorInfoA, so the
    // two are paired by rectangle. shown[i] is the index in files for ids[i], and a negative one
    // leaves that monitor alone.
    const std::vector<int> shown = matchMonitors(rects, planned);
    wallpaper->SetPosition(DWPOS_FILL);
    HRESULT failed = S_OK;
    // Stops at the first failure, so that its code is the one reported.
    for (size_t i = 0; i < ids.size() && SUCCEEDED(failed); ++i)
        if (shown[i] >= 0)
            failed = wallpaper->SetWallpaper(ids[i].c_str(), widePath(files[size_t(shown[i])].path).c_str());
    wallpaper->Release();
    if (FAILED(failed)) {
        error = "Windows could not set the wallpaper: " + systemMessage(DWORD(failed));
        return false;
    }
    return true;
}

// The desktop's style values (fill across the monitors, no tiling), each as it was.
struct StyleValue {
    const char* name;
    const char* wanted;
    char old[64];
    // Room in old before the query, bytes read after it; putBack writes back that many.
    DWORD oldSize;
    // True only when a string value was read into old; putBack deletes the value otherwise.
    bool had;
};

// Sets the wallpaper in one of two ways, chosen by files() and kept in perMonitor_. settings() and
// show() follow that choice, so files() must have run before them, with the same plan. Only the
// spanning way touches the registry, and only it leaves putBack() something to do.
class WindowsDesktop : public Desktop {
public:
    bool findMonitors(std::vector<Monitor>& monitors, std::string& error) override
    {
        return windowsMonitors(monitors, error);
    }

    // A file per monitor where Windows takes one, else one file of the whole desktop.
    std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) override
    {
        // A plan of one picture takes the single file without COM being asked at all.
        perMonitor_ = plan.pictures.size() > 1 && windowsHasPerMonitorWallpaper();
        return perMonitor_ ? filePerPicture(plan, folder) : oneDesktopFile(plan, folder);
    }

    std::vector<std::string> settings(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files) const override
    {
        if (!perMonitor_)
            return {"set Windows wallpaper " + files[0].path + " spanned"};
        std::vector<std::string> lines;
        for (size_t i = 0; i < files.size(); ++i)
            lines.push_back("set Windows wallpaper of " + plan.monitors[i].name + " " + files[i].path);
        return lines;
    }

    bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::vector<const DibImage*>&,
              std::string& error) override
    {
        return perMonitor_ ? setWindowsPerMonitor(monitorFiles(plan, files), error)
                           : setSpanning(files[0].path, error);
    }

    // The style values the spanning wallpaper changed; a monitor's own wallpaper is not put back.
    void putBack() override;

private:
    bool setSpanning(const std::string& path, std::string& error);

    bool perMonitor_ = false;
    StyleValue values_[2] = {{"WallpaperStyle", "22", "", 0, false}, {"TileWallpaper", "0", "", 0, false}};
    bool changed_ = false;
};

const char* const desktopKey = "Control Panel\\Desktop";

bool WindowsDesktop::setSpanning(const std::string& path, std::string& error)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, desktopKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        error = "cannot open the desktop's settings in the registry";
        return false;
    }
    for (StyleValue& v : values_) {
        // One byte less than the buffer: a registry string may be stored without its terminator,
        // and the last byte of old stays zero. Set anew for each value, as the query overwrites it
        // with the length.
        v.oldSize = sizeof v.old - 1;
        DWORD type = 0;
        v.had = RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(v.old), &v.oldSize) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
        // The terminating zero is part of a REG_SZ value's data, hence the extra one.
        RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.wanted), DWORD(strlen(v.wanted) + 1));
    }
    // Set before the wallpaper call below, so that putBack() restores the styles when that call
    // fails.
    changed_ = true;
    RegCloseKey(key);
    // Wide, as every path: the file's name in the code page may not be the file.
    std::wstring file = widePath(path);
    // Comes after the style values are written, since Windows reads them when it applies the
    // picture. The flags store the setting in the user's profile and tell running programs of it.
    const BOOL set = SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, file.data(), SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE);
    if (!set)
        error = "Windows could not set the wallpaper: " + systemMessage(GetLastError());
    return set != 0;
}

// Returns the style values to what setSpanning() found; without a setSpanning() that got as far as
// writing them, it does nothing.
void WindowsDesktop::putBack()
{
    HKEY key = nullptr;
    if (!changed_ ||
        RegOpenKeyExA(HKEY_CURRENT_USER, desktopKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (StyleValue& v : values_) {
        if (v.had)
            RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.old), v.oldSize);
        else
            RegDeleteValueA(key, v.name);
    }
    RegCloseKey(key);
    // A second call then leaves the registry alone.
    changed_ = false;
}

} // namespace

std::unique_ptr<Desktop> makeWindowsDesktop()
{
    return std::make_unique<WindowsDesktop>();
}

} // namespace skyvale
