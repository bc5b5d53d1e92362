/*
 * Connects the RandR model and configuration to a live X server through Xlib. X11Randr reads
 * screen resources, CRTCs, outputs and the EDID and vrr_capable output properties into a
 * RandrSnapshot. It also drives a CRTC with another mode while keeping the CRTC's position,
 * rotation and outputs. Each request runs under XErrorTrap, which installs a counting error
 * handler and syncs, so that asynchronous protocol errors are seen before a result is returned.
 * open_x11_randr opens the display and requires RandR 1.2 or later. The factory opens a connection
 * on each create call, whereas LazyX11Config opens one on first use and keeps it.
 */
#include "platform/display/x11_display_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
// Xlib names its status type with a macro that would hide ours.
#undef Status

#include <utility>

#include "platform/display/display_config_randr.h"
#include "platform/display/display_core_randr.h"

namespace telvo::display {

namespace {

// Xlib reports protocol errors through a process-wide handler whose default ends the process.
// While one of our requests runs, errors are counted on this thread instead.
thread_local int x_errors = 0;

// Counts the error and returns, leaving the request's caller to turn the count into an Error.
int count_x_error(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

// The handler is process-wide but the count is thread_local, so the requests and their XSync are
// expected to run on the thread that built the trap.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display) : display_(display) {
        // Resetting the count first makes failed() report only errors raised after construction.
        x_errors = 0;
        previous_ = XSetErrorHandler(count_x_error);
    }
    ~XErrorTrap() {
        // Syncing before the handler is restored makes errors from requests still queued reach the
        // counting handler and not the previous, possibly fatal, one.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    bool failed() {
        // Errors arrive asynchronously; the round trip flushes the queue and waits, so every error
        // from earlier requests is counted.
        XSync(display_, False);
        return x_errors != 0;
    }

  private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

template <typename T, auto Free>
struct XDeleter {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
using ResourcesPtr =
    std::unique_ptr<XRRScreenResources, XDeleter<XRRScreenResources, XRRFreeScreenResources>>;
using OutputPtr = std::unique_ptr<XRROutputInfo, XDeleter<XRROutputInfo, XRRFreeOutputInfo>>;
using CrtcPtr = std::unique_ptr<XRRCrtcInfo, XDeleter<XRRCrtcInfo, XRRFreeCrtcInfo>>;

struct DisplayClose {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

class X11Randr : public RandrConnection {
  public:
    // The screen, root window and atoms are fetched once. With False, XInternAtom creates the atom
    // if the server does not have it yet.
    explicit X11Randr(std::unique_ptr<Display, DisplayClose> display)
        : display_(std::move(display)),
          screen_(DefaultScreen(display_.get())),
          root_(RootWindow(display_.get(), screen_)),
          edid_atom_(XInternAtom(display_.get(), "EDID", False)),
          vrr_atom_(XInternAtom(display_.get(), "vrr_capable", False)) {}

    Result<RandrSnapshot> snapshot() override {
        Display* d = display_.get();
        XErrorTrap trap(d);
        // The Current variant returns the server's present resources without asking it to probe
        // the outputs again.
        ResourcesPtr res(XRRGetScreenResourcesCurrent(d, root_));
        if (!res) return Error{"XRRGetScreenResourcesCurrent failed"};
        RandrSnapshot snap;
        snap.screen = screen_;
        for (int i = 0; i < res->nmode; ++i) snap.modes.push_back(mode_of(res->modes[i]));
        for (int i = 0; i < res->ncrtc; ++i) {
            CrtcPtr info(XRRGetCrtcInfo(d, res.get(), res->crtcs[i]));
            // A CRTC whose info cannot be read is skipped; the snapshot fails only if the trap saw
            // a protocol error.
            if (!info) continue;
            // Mode None is 0, which is RandrCrtc's value for a CRTC that is off.
            RandrCrtc crtc{static_cast<uint32_t>(res->crtcs[i]), info->x,        info->y,
                           static_cast<uint32_t>(info->mode),    info->rotation, {}};
            for (int o = 0; o < info->noutput; ++o)
                crtc.outputs.push_back(static_cast<uint32_t>(info->outputs[o]));
            snap.crtcs.push_back(std::move(crtc));
        }
        for (int i = 0; i < res->noutput; ++i) {
            OutputPtr info(XRRGetOutputInfo(d, res.get(), res->outputs[i]));
            if (!info) continue;
            RandrOutput output;
            output.id = static_cast<uint32_t>(res->outputs[i]);
            output.name.assign(info->name, static_cast<std::size_t>(info->nameLen));
            // Both disconnected and unknown connection states count as not connected.
            output.connected = info->connection == RR_Connected;
            output.crtc = static_cast<uint32_t>(info->crtc);
            for (int m = 0; m < info->nmode; ++m)
                output.modes.push_back(static_cast<uint32_t>(info->modes[m]));
            // npreferred counts the leading preferred entries of the mode list, which is the form
            // RandrOutput uses.
            output.preferred = info->npreferred;
            output.edid = read_bytes(res->outputs[i], edid_atom_);
            std::vector<uint8_t> vrr = read_bytes(res->outputs[i], vrr_atom_);
            // A missing property reads as empty, so the output counts as not capable.
            output.vrr_capable = !vrr.empty() && vrr[0] != 0;
            snap.outputs.push_back(std::move(output));
        }
        // Checked once after all requests, so one sync covers them; a refusal anywhere discards
        // the whole snapshot.
        if (trap.failed()) return Error{"the X server refused a RandR request"};
        return snap;
    }

    Status set_crtc_mode(const RandrCrtc& crtc, uint32_t mode) override {
        Display* d = display_.get();
        XErrorTrap trap(d);
        ResourcesPtr res(XRRGetScreenResourcesCurrent(d, root_));
        if (!res) return Error{"XRRGetScreenResourcesCurrent failed"};
        // RROutput is an XID, an unsigned long, so the 32-bit ids are copied into an array of that
        // type.
        std::vector<RROutput> outputs(crtc.outputs.begin(), crtc.outputs.end());
        int status =
            XRRSetCrtcConfig(d, res.get(), crtc.id, CurrentTime, crtc.x, crtc.y, mode,
                             crtc.rotation, outputs.data(), static_cast<int>(outputs.size()));
        // Either a protocol error or a reply status other than success counts as a refusal.
        if (trap.failed() || status != RRSetConfigSuccess)
            return Error{"XRRSetCrtcConfig refused mode " + std::to_string(mode)};
        return {};
    }

  private:
    static RandrMode mode_of(const XRRModeInfo& info) {
        bool interlace = info.modeFlags & RR_Interlace;
        bool doublescan = info.modeFlags & RR_DoubleScan;
        return RandrMode{
            static_cast<uint32_t>(info.id),
            info.width,
            info.height,
            randr_mode_rate(info.dotClock, info.hTotal, info.vTotal, doublescan, interlace),
            make_rational(info.dotClock, info.hTotal),
            interlace};
    }

    // An output property as bytes (8-bit items) or as the low byte of its first 32-bit item.
    std::vector<uint8_t> read_bytes(RROutput output, Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // EDID blocks are 128 bytes; 256 longs cover the base block and seven extensions.
        int rc = XRRGetOutputProperty(display_.get(), output, property, 0, 256, False, False,
                                      AnyPropertyType, &type, &format, &items, &after, &data);
        // Owning the buffer frees it on every return path.
        std::unique_ptr<unsigned char, XDeleter<unsigned char, XFree_bytes>> owned(data);
        std::vector<uint8_t> bytes;
        // A failed request, no data, or a missing property (type None) each give empty bytes.
        if (rc != Success || !data || type == None) return bytes;
        if (format == 8) bytes.assign(data, data + items);
        // Xlib returns 32-bit property items as longs, so the first item is read as a long. Only
        // whether it is nonzero is kept, so 2 becomes 1.
        if (format == 32 && items > 0)
            bytes.push_back(static_cast<uint8_t>(reinterpret_cast<long*>(data)[0] != 0));
        return bytes;
    }
    static void XFree_bytes(unsigned char* p) { XFree(p); }

    std::unique_ptr<Display, DisplayClose> display_;
    int screen_;
    Window root_;
    Atom edid_atom_;
    Atom vrr_atom_;
};

class X11Factory : public DisplayManagerFactory {
  public:
    explicit X11Factory(std::string name) : name_(std::move(name)) {}
    // The options are ignored. Each create opens a new X connection and returns the open error if
    // the open fails.
    Result<std::unique_ptr<DisplayManager>> create(DisplayManagerOptions) override {
        Result<std::shared_ptr<RandrConnection>> connection = open_x11_randr(name_);
        if (!connection) return connection.error();
        return make_randr_display_manager(*connection);
    }

  private:
    std::string name_;
};

// Defers opening the display until the first call, so building the config needs no X server.
class LazyX11Config : public DisplayConfig {
  public:
    explicit LazyX11Config(std::string name) : name_(std::move(name)) {}
    int32_t get_buffer_sizes(uint32_t flags, uint32_t& paths, uint32_t& modes) override {
        DisplayConfig* config = open();
        // kErrorGenFailure is returned when the X display could not be opened.
        return config ? config->get_buffer_sizes(flags, paths, modes) : kErrorGenFailure;
    }
    int32_t query(uint32_t flags, uint32_t& path_count, PathInfo* paths, uint32_t& mode_count,
                  ModeInfo* modes) override {
        DisplayConfig* config = open();
        return config ? config->query(flags, path_count, paths, mode_count, modes)
                      : kErrorGenFailure;
    }
    int32_t set(std::span<const PathInfo> paths, std::span<const ModeInfo> modes,
                uint32_t flags) override {
        DisplayConfig* config = open();
        return config ? config->set(paths, modes, flags) : kErrorGenFailure;
    }

  private:
    DisplayConfig* open() {
        // A failed open leaves config_ null, so the next call tries again. Once opened, the config
        // and its connection are kept for the life of this object.
        if (!config_)
            if (Result<std::shared_ptr<RandrConnection>> c = open_x11_randr(name_); c)
                config_ = make_randr_display_config(*c);
        return config_.get();
    }
    std::string name_;
    std::unique_ptr<DisplayConfig> config_;
};

}  // namespace

Result<std::shared_ptr<RandrConnection>> open_x11_randr(const std::string& display_name) {
    std::unique_ptr<Display, DisplayClose> display(
        XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str()));
    if (!display) {
        // XDisplayName(nullptr) gives the name Xlib would have used. It is empty when DISPLAY is
        // unset, and that selects the message.
        std::string shown = display_name.empty() ? XDisplayName(nullptr) : display_name;
        if (shown.empty()) return Error{"cannot open the X display: DISPLAY is not set"};
        return Error{"cannot open X display \"" + shown + "\""};
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // RandR 1.2 is the version that added the CRTCs and outputs the snapshot reads.
    if (!XRRQueryExtension(display.get(), &event_base, &error_base) ||
        !XRRQueryVersion(display.get(), &major, &minor) || major < 1 || (major == 1 && minor < 2))
        return Error{"the X display lacks RandR 1.2"};
    // The Display moves into X11Randr, which closes it when the last shared owner is gone.
    return std::shared_ptr<RandrConnection>(std::make_shared<X11Randr>(std::move(display)));
}

std::unique_ptr<DisplayManagerFactory> make_x11_display_manager_factory(std::string display_name) {
    // Nothing connects until create is called.
    return std::make_unique<X11Factory>(std::move(display_name));
}

std::unique_ptr<DisplayConfig> make_x11_display_config(std::string display_name) {
    // Returns at once; the X display is opened on the config's first call.
    return std::make_unique<LazyX11Config>(std::move(display_name));
}

}  // namespace telvo::display
