// Watches the X screen for the first-screen benchmark: what the user sees,
// not what the page believes it has drawn.
//
//   screen_watch capture FILE X,Y,W,H...
//     Writes the pixels of the given boxes of the largest window on screen
//     (coordinates inside that window) to FILE: the reference picture.
//   screen_watch watch FILE TIMEOUT_MS X,Y,W,H...
//     Run before the program starts. Prints, in wall-clock milliseconds,
//     "vanished T" when the first window mapped (the splash) leaves the
//     screen, "mapped T" when the next one (the main window) is mapped and
//     "shown T" at the first look at that window whose boxes match the
//     reference. Prints "unmatched F" with the share of differing pixels
//     when the time runs out first. With SCREEN_WATCH_TRACE set, also
//     "look T F" whenever the share of differing pixels changes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

double wall_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

bool parse_box(const char* text, Box& box) {
  return std::sscanf(text, "%d,%d,%d,%d", &box.x, &box.y, &box.width, &box.height) == 4 &&
         box.width > 0 && box.height > 0;
}

// The pixels of one box of `window`, as 0xRRGGBB values row by row; empty
// when the box is not on screen.
std::vector<std::uint32_t> grab(Display* display, Window window, const Box& box) {
  Window root = DefaultRootWindow(display);
  int origin_x = 0, origin_y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &origin_x, &origin_y, &child)) return {};
  XImage* image = XGetImage(display, root, origin_x + box.x, origin_y + box.y, box.width,
                            box.height, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(box.width) * box.height);
  bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < box.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < box.width; ++x)
      pixels.push_back((direct ? row[x] : static_cast<std::uint32_t>(XGetPixel(image, x, y))) &
                       0xffffffu);
  }
  XDestroyImage(image);
  return pixels;
}

// The largest viewable window directly under the root.
Window largest_window(Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, best = 0;
  unsigned count = 0;
  long best_area = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    long area = static_cast<long>(attributes.width) * attributes.height;
    if (attributes.map_state == IsViewable && area > best_area) {
      best_area = area;
      best = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return best;
}

int capture(Display* display, const char* file, const std::vector<Box>& boxes) {
  Window window = largest_window(display);
  if (window == 0) {
    std::fprintf(stderr, "screen_watch: no window on screen\n");
    return 1;
  }
  std::ofstream out(file, std::ios::binary);
  for (const Box& box : boxes) {
    auto pixels = grab(display, window, box);
    if (pixels.empty()) {
      std::fprintf(stderr, "screen_watch: box %d,%d is off screen\n", box.x, box.y);
      return 1;
    }
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size() * sizeof(std::uint32_t)));
  }
  return out ? 0 : 1;
}

int watch(Display* display, const char* file, double timeout_ms, const std::vector<Box>& boxes) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "screen_watch: cannot read %s\n", file);
    return 1;
  }
  std::vector<std::uint32_t> reference(static_cast<std::size_t>(in.tellg()) /
                                       sizeof(std::uint32_t));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(reference.data()),
          static_cast<std::streamsize>(reference.size() * sizeof(std::uint32_t)));
  std::size_t expected = 0;
  for (const Box& box : boxes) expected += static_cast<std::size_t>(box.width) * box.height;
  if (reference.size() != expected) {
    std::fprintf(stderr, "screen_watch: the reference does not fit the boxes\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready %.1f\n", wall_ms());
  std::fflush(stdout);

  Window splash = 0, main_window = 0;
  bool vanished = false;
  double deadline = wall_ms() + timeout_ms;
  double differing = 1.0;
  while (wall_ms() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && splash == 0) {
        splash = event.xmap.window;
      } else if ((event.type == UnmapNotify && event.xunmap.window == splash) ||
                 (event.type == DestroyNotify && event.xdestroywindow.window == splash)) {
        if (!vanished) std::printf("vanished %.1f\n", wall_ms());
        vanished = true;
      } else if (event.type == MapNotify && vanished && main_window == 0) {
        main_window = event.xmap.window;
        std::printf("mapped %.1f\n", wall_ms());
      }
      std::fflush(stdout);
    }
    if (main_window != 0) {
      double now = wall_ms();
      std::size_t offset = 0, different = 0;
      bool complete = true;
      for (const Box& box : boxes) {
        auto pixels = grab(display, main_window, box);
        if (pixels.empty()) {
          complete = false;
          break;
        }
        for (std::size_t i = 0; i < pixels.size(); ++i)
          if (pixels[i] != reference[offset + i]) ++different;
        offset += pixels.size();
      }
      if (complete) {
        double share = static_cast<double>(different) / static_cast<double>(expected);
        if (std::getenv("SCREEN_WATCH_TRACE") != nullptr && share != differing)
          std::printf("look %.1f %.4f\n", now, share);
        differing = share;
        // A blinking caret or an antialiased edge may differ; a missing
        // row differs in far more than one pixel in a hundred.
        if (differing <= 0.01) {
          std::printf("shown %.1f\n", now);
          return 0;
        }
      }
    }
    // A look every 2 ms: often enough for a 100 ms goal, and light
    // enough not to slow the program it watches on a machine of two cores.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("unmatched %.4f\n", differing);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: screen_watch capture FILE BOX... | watch FILE MS BOX...\n");
    return 2;
  }
  std::string mode = argv[1];
  int first_box = mode == "watch" ? 4 : 3;
  std::vector<Box> boxes;
  for (int i = first_box; i < argc; ++i) {
    Box box;
    if (!parse_box(argv[i], box)) {
      std::fprintf(stderr, "screen_watch: not a box: %s\n", argv[i]);
      return 2;
    }
    boxes.push_back(box);
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen_watch: cannot open the display\n");
    return 1;
  }
  int status = mode == "capture" ? capture(display, argv[2], boxes)
               : mode == "watch" && !boxes.empty()
                   ? watch(display, argv[2], std::atof(argv[3]), boxes)
                   : 2;
  XCloseDisplay(display);
  return status;
}
