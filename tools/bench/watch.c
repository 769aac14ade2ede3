// Starts a program and reports, from X events, when its windows map and when given
// colours reach the screen; can then click buttons through XTest and time each switch
// of page, and sums the memory of everything the program started.
//
//   bench_watch [options] -- program [arguments]
//
//   --map LABEL:TEXT          time the first map of a window whose name, role or class holds TEXT
//   --colour LABEL:X,Y[,W,H]:RRGGBB
//                             time the first moment the screen rectangle holds the colour
//   --timeout MS              give up waiting (default 20000)
//   --settle MS               after the milestones, wait and then report memory
//   --sample MS               sample the summed memory from the start to the first report
//   --tolerance N             per channel colour tolerance (default 3)
//   --check X,Y               where the page colour is looked for after a click
//   --target X,Y:RRGGBB       a button to click and the page colour it leads to (repeatable)
//   --switches N              clicks, cycling over the targets
//   --pause MS                idle time after each switch
//   --track TEXT              time the unmap and map of windows whose name, role or class holds TEXT
//   --mem-at N[,N...]         report memory (after --settle) once N switches are done
//
// Output: one "key value..." line per figure; times in ms since the program's start
// (since the click for a switch), memory in KiB.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The first bound limits how often an option can repeat: its count is tested along with the
// option's name, so a seventeenth --map ends as an unknown option, while extra --mem-at numbers
// are dropped.
enum { MaxItems = 16, MaxWindows = 4096, PollMs = 3 };

// The rectangle is in root window pixels. A negative time marks a colour still being waited for;
// once set, it is not changed again.
struct ColourWait {
    const char* label;
    int x, y, w, h;
    unsigned long rgb;
    double at;
};

struct MapWait {
    const char* label;
    const char* text;
    double at;
};

struct Target {
    int x, y;
    unsigned long rgb;
};

struct Tracked {
    Window id;
    int matches; // name, role or class holds the --track text
};

// Sums over processes, in KiB. The hwm sum adds peaks that may have come at different moments, and
// rss counts a shared page once per process, where pss divides it among them.
struct Memory {
    int procs;
    long hwm, rss, pss, anon; // anon: resident anonymous memory, heaps and the like
};

// Fields not named in the initialiser start at zero, so without their options there is no
// sampling, settling, pause or clicking, and the checked point is 0,0.
static struct {
    struct ColourWait colours[MaxItems];
    int ncolours;
    struct MapWait maps[MaxItems];
    int nmaps;
    struct Target targets[MaxItems];
    int ntargets;
    long memAt[MaxItems];
    int nmemAt;
    long timeoutMs, settleMs, sampleMs, pauseMs, switches;
    int tolerance;
    int checkX, checkY;
    const char* track;
    char** command;
} opt = {.timeoutMs = 20000, .tolerance = 3};

static Display* dpy;
static Window root;
static Damage damage;
static int damageEvent;
static struct timespec start;
static pid_t child;
// Only the first nwindows entries count, in no kept order: a removal moves the last entry into the
// gap.
static struct Tracked windows[MaxWindows];
static int nwindows;
// Per switch: when a tracked window was last unmapped and mapped.
static double trackedUnmap = -1, trackedMap = -1;
// When the first top-level window of anyone was created: the program is up to its toolkit.
static double firstWindow = -1;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The nanosecond part may be negative and still come out right: from 10.9 s to 11.1 s it is
    // 1000 - 800 = 200 ms.
    return (double)(t.tv_sec - start.tv_sec) * 1e3 + (double)(t.tv_nsec - start.tv_nsec) / 1e6;
}

static void SleepMs(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into t, so a signal does not
    // lengthen the wait.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

static void Die(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("bench_watch: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    // Status 2 sets a bad call or a missing facility apart from the 1 that main returns for missed
    // milestones.
    exit(2);
}

static unsigned long ParseColour(const char* text)
{
    char* end = NULL;
    unsigned long value = strtoul(text, &end, 16);
    if (end == text || *end != '\0' || strlen(text) != 6)
        Die("bad colour '%s'", text);
    return value;
}

static long ParseLong(const char* text)
{
    char* end = NULL;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0')
        Die("bad number '%s'", text);
    return value;
}

// "LABEL:REST" -> label, returns REST.
static char* SplitLabel(char* arg, const char** label)
{
    // The first colon ends the label, so the text after it may hold colons. The cut is made inside
    // argv, which outlives the pointers kept into it.
    char* colon = strchr(arg, ':');
    if (colon == NULL)
        Die("'%s' needs LABEL:...", arg);
    *colon = '\0';
    *label = arg;
    return colon + 1;
}

static void ParseArgs(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--") == 0) {
            // argv ends with a null pointer, so its tail serves as execvp's argument list
            // unchanged. If nothing follows the dashes, command[0] is that null and is refused
            // below.
            opt.command = argv + i + 1;
            break;
        }
        if (i + 1 >= argc)
            Die("%s needs a value", a);
        char* v = argv[++i];
        if (strcmp(a, "--map") == 0 && opt.nmaps < MaxItems) {
            struct MapWait* m = &opt.maps[opt.nmaps++];
            m->text = SplitLabel(v, &m->label);
            m->at = -1;
        } else if (strcmp(a, "--colour") == 0 && opt.ncolours < MaxItems) {
            struct ColourWait* c = &opt.colours[opt.ncolours++];
            char* rest = SplitLabel(v, &c->label);
            // The last colon starts the colour: "bg:10,20,5,5:FF0000" gives the label bg, the
            // rectangle 10,20,5,5 and the colour FF0000.
            char* colon = strrchr(rest, ':');
            if (colon == NULL)
                Die("--colour needs :RRGGBB");
            *colon = '\0';
            c->rgb = ParseColour(colon + 1);
            // Set before the scan, which leaves unread fields alone: with X,Y only, the rectangle
            // stays a single pixel.
            c->w = c->h = 1;
            if (sscanf(rest, "%d,%d,%d,%d", &c->x, &c->y, &c->w, &c->h) < 2)
                Die("bad rectangle '%s'", rest);
            c->at = -1;
        } else if (strcmp(a, "--target") == 0 && opt.ntargets < MaxItems) {
            struct Target* t = &opt.targets[opt.ntargets++];
            char* colon = strchr(v, ':');
            if (colon == NULL || sscanf(v, "%d,%d", &t->x, &t->y) != 2)
                Die("bad target '%s'", v);
            t->rgb = ParseColour(colon + 1);
        } else if (strcmp(a, "--check") == 0) {
            if (sscanf(v, "%d,%d", &opt.checkX, &opt.checkY) != 2)
                Die("bad point '%s'", v);
        } else if (strcmp(a, "--mem-at") == 0) {
            for (char* p = strtok(v, ","); p != NULL && opt.nmemAt < MaxItems; p = strtok(NULL, ","))
                opt.memAt[opt.nmemAt++] = ParseLong(p);
        } else if (strcmp(a, "--timeout") == 0) {
            opt.timeoutMs = ParseLong(v);
        } else if (strcmp(a, "--settle") == 0) {
            opt.settleMs = ParseLong(v);
        } else if (strcmp(a, "--sample") == 0) {
            opt.sampleMs = ParseLong(v);
        } else if (strcmp(a, "--pause") == 0) {
            opt.pauseMs = ParseLong(v);
        } else if (strcmp(a, "--switches") == 0) {
            opt.switches = ParseLong(v);
        } else if (strcmp(a, "--tolerance") == 0) {
            opt.tolerance = (int)ParseLong(v);
        } else if (strcmp(a, "--track") == 0) {
            opt.track = v;
        } else {
            Die("unknown option %s", a);
        }
    }
    if (opt.command == NULL || opt.command[0] == NULL)
        Die("no program given after --");
    if (opt.switches > 0 && opt.ntargets == 0)
        Die("--switches needs --target");
}

// ---- memory of the process tree

struct Proc {
    pid_t pid, ppid;
    char comm[32];
};

// Takes a snapshot of the processes in /proc, at most max of them, and returns how many it stored.
// A process may end while this runs, so an entry that cannot be opened or parsed is skipped.
static int ReadProcs(struct Proc* procs, int max)
{
    DIR* dir = opendir("/proc");
    if (dir == NULL)
        return 0;
    int n = 0;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL && n < max) {
        if (!isdigit((unsigned char)e->d_name[0]))
            continue;
        char path[300], line[512];
        snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        FILE* f = fopen(path, "r");
        if (f == NULL)
            continue;
        const int ok = fgets(line, sizeof line, f) != NULL;
        fclose(f);
        // The command name stands in parentheses and may itself hold spaces or parentheses, so it
        // runs from the first opening to the last closing one: "42 (a) b) S 7" gives the name "a)
        // b", state S and parent 7.
        char* open = strchr(line, '(');
        char* close = strrchr(line, ')');
        if (!ok || open == NULL || close == NULL)
            continue;
        char state = 0;
        int ppid = 0;
        // A zombie has already given up its memory and only waits to be reaped, so it is left out.
        if (sscanf(close + 1, " %c %d", &state, &ppid) != 2 || state == 'Z')
            continue;
        struct Proc* p = &procs[n++];
        p->pid = (pid_t)atoi(e->d_name);
        p->ppid = (pid_t)ppid;
        const size_t len = (size_t)(close - open - 1) < sizeof p->comm - 1 ? (size_t)(close - open - 1)
                                                                          : sizeof p->comm - 1;
        memcpy(p->comm, open + 1, len);
        p->comm[len] = '\0';
    }
    closedir(dir);
    return n;
}

// The sum of the named fields of a /proc file, -1 when none is there.
static long FieldsKiB(const char* path, const char* const* keys)
{
    FILE* f = fopen(path, "r");
    if (f == NULL)
        return -1;
    char line[256];
    long value = -1;
    while (fgets(line, sizeof line, f) != NULL)
        for (const char* const* key = keys; *key != NULL; ++key) {
            // The keys include their colon, so "Pss:" does not also match a line such as
            // "Pss_Anon:". strtol then skips the padding and stops before the unit.
            const size_t keyLen = strlen(*key);
            // The first match replaces the -1 with 0 before adding, which keeps a field that reads
            // 0 apart from one that is absent.
            if (strncmp(line, *key, keyLen) == 0)
                value = (value < 0 ? 0 : value) + strtol(line + keyLen, NULL, 10);
        }
    fclose(f);
    return value;
}

static const char* const HwmKeys[] = {"VmHWM:", NULL};
static const char* const RssKeys[] = {"VmRSS:", NULL};
static const char* const PssKeys[] = {"Pss:", NULL};
static const char* const AnonKeys[] = {"RssAnon:", NULL};

// Everything below this process (orphans included: it is their subreaper).
static struct Memory TreeMemory(const char* detailTag)
{
    // Static because of its size, about 320 KiB, so every caller shares it: two threads must not
    // be in this function at once.
    static struct Proc procs[8192];
    const int n = ReadProcs(procs, 8192);
    static char below[8192];
    memset(below, 0, (size_t)n);
    const pid_t self = getpid();
    // Passes repeat until one adds nothing, since a child can be listed before its parent. With
    // self 10 and the entries 30 (parent 20) and 20 (parent 10), the first pass marks 20, the
    // second 30, and the third ends the loop.
    for (int changed = 1; changed;) {
        changed = 0;
        for (int i = 0; i < n; ++i) {
            if (below[i])
                continue;
            // Only processes with this one as an ancestor are marked, so the watcher's own memory
            // stays out of the sums.
            int parentBelow = procs[i].ppid == self;
            for (int j = 0; j < n && !parentBelow; ++j)
                parentBelow = below[j] && procs[j].pid == procs[i].ppid;
            if (parentBelow) {
                below[i] = 1;
                changed = 1;
            }
        }
    }
    struct Memory m = {0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        if (!below[i])
            continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/status", procs[i].pid);
        const long hwm = FieldsKiB(path, HwmKeys);
        const long rss = FieldsKiB(path, RssKeys);
        const long anon = FieldsKiB(path, AnonKeys);
        snprintf(path, sizeof path, "/proc/%d/smaps_rollup", procs[i].pid);
        const long pss = FieldsKiB(path, PssKeys);
        // A process that ended since the snapshot has no figures; adding its -1 values would lower
        // the sums.
        if (rss < 0)
            continue;
        m.procs++;
        m.hwm += hwm;
        m.rss += rss;
        m.pss += pss > 0 ? pss : 0;
        m.anon += anon > 0 ? anon : 0;
        if (detailTag != NULL)
            printf("proc %s %d %s hwm %ld rss %ld pss %ld anon %ld\n", detailTag, procs[i].pid, procs[i].comm, hwm,
                   rss, pss, anon);
    }
    return m;
}

static void ReportMemory(const char* tag)
{
    const struct Memory m = TreeMemory(tag);
    printf("mem %s procs %d hwm %ld rss %ld pss %ld anon %ld\n", tag, m.procs, m.hwm, m.rss, m.pss, m.anon);
}

// Main sets this before it creates the thread and clears it to end it. The thread looks at it once
// per round, so a join can take a whole sample period plus one measurement.
static volatile int sampling;
// Each peak is kept on its own, so the three may come from different samples. Main reads them
// after joining the thread that writes them.
static long peakPss, peakRss, peakAnon;

static void* Sampler(void* unused)
{
    (void)unused;
    while (sampling) {
        // The null tag keeps the per-process lines from being printed at every sample.
        const struct Memory m = TreeMemory(NULL);
        if (m.pss > peakPss)
            peakPss = m.pss;
        if (m.rss > peakRss)
            peakRss = m.rss;
        if (m.anon > peakAnon)
            peakAnon = m.anon;
        SleepMs(opt.sampleMs);
    }
    return NULL;
}

// ---- X side

static int IgnoreErrors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0; // windows come and go while we look at them
}

// The window's role (WM_WINDOW_ROLE) holds the text.
static int RoleMatches(Window w, const char* text)
{
    XTextProperty role = {NULL, 0, 0, 0};
    int found = 0;
    if (XGetTextProperty(dpy, w, &role, XInternAtom(dpy, "WM_WINDOW_ROLE", False)) && role.value != NULL) {
        // Only a property of 8-bit items can be searched as bytes; Xlib puts a zero byte after the
        // data, which ends the string.
        found = role.format == 8 && strstr((const char*)role.value, text) != NULL;
        XFree(role.value);
    }
    return found;
}

static int TextMatches(Window w, const char* text)
{
    int found = 0;
    char* name = NULL;
    if (XFetchName(dpy, w, &name) && name != NULL) {
        found = strstr(name, text) != NULL;
        XFree(name);
    }
    if (!found)
        found = RoleMatches(w, text);
    // The nulls let the frees below be skipped when an earlier match meant the class was never
    // asked for.
    XClassHint hint = {NULL, NULL};
    if (!found && XGetClassHint(dpy, w, &hint)) {
        found = (hint.res_name != NULL && strstr(hint.res_name, text) != NULL) ||
                (hint.res_class != NULL && strstr(hint.res_class, text) != NULL);
    }
    if (hint.res_name != NULL)
        XFree(hint.res_name);
    if (hint.res_class != NULL)
        XFree(hint.res_class);
    return found;
}

// The pointer returned holds only until an entry is removed, as another window may then move into
// its place.
static struct Tracked* Find(Window w)
{
    for (int i = 0; i < nwindows; ++i)
        if (windows[i].id == w)
            return &windows[i];
    return NULL;
}

static void WindowMapped(Window w, double t)
{
    // The time is tested first, so a label already met costs no further requests to the X server
    // and keeps its first time.
    for (int i = 0; i < opt.nmaps; ++i)
        if (opt.maps[i].at < 0 && TextMatches(w, opt.maps[i].text))
            opt.maps[i].at = t;
    struct Tracked* tr = Find(w);
    if (tr == NULL && nwindows < MaxWindows) {
        tr = &windows[nwindows++];
        tr->id = w;
    }
    if (tr != NULL) {
        // The answer is stored because it is needed again at unmap or destroy, when a destroyed
        // window can no longer be asked for its name.
        tr->matches = opt.track != NULL && TextMatches(w, opt.track);
        if (tr->matches)
            trackedMap = t;
    }
}

static void HandleEvent(const XEvent* e, double t)
{
    switch (e->type) {
    case CreateNotify:
        if (firstWindow < 0)
            firstWindow = t;
        // Top-level windows are created as children of the root: follow their own maps.
        XSelectInput(dpy, e->xcreatewindow.window, StructureNotifyMask);
        {
            // The window may have been mapped before the selection above took effect, and its own
            // MapNotify would then never come, so its present state is asked for as well.
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, e->xcreatewindow.window, &a) && a.map_state != IsUnmapped)
                WindowMapped(e->xcreatewindow.window, t);
        }
        break;
    case MapNotify:
        // The root's selection and the window's own both report a map; acting only on the window's
        // own report avoids handling it twice.
        if (e->xmap.event == e->xmap.window)
            WindowMapped(e->xmap.window, t);
        break;
    case UnmapNotify:
    case DestroyNotify: {
        const Window w = e->type == UnmapNotify ? e->xunmap.window : e->xdestroywindow.window;
        const Window ev = e->type == UnmapNotify ? e->xunmap.event : e->xdestroywindow.event;
        struct Tracked* tr = ev == w ? Find(w) : NULL;
        // The first unmap since the click is kept, whereas trackedMap moves on to the latest map.
        if (tr != NULL && tr->matches && trackedUnmap < 0)
            trackedUnmap = t;
        // The last entry fills the gap, which keeps the table dense; if this entry is the last, it
        // is copied onto itself and only the count drops.
        if (tr != NULL && e->type == DestroyNotify)
            *tr = windows[--nwindows];
        break;
    }
    default:
        break;
    }
}

static int ChannelClose(unsigned long a, unsigned long b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        // The difference is signed so that either colour may be the larger. At tolerance 3, 102030
        // matches 122030 (2 apart in red) but not 142030 (4 apart).
        const long d = (long)((a >> shift) & 0xFF) - (long)((b >> shift) & 0xFF);
        if (d > opt.tolerance || d < -opt.tolerance)
            return 0;
    }
    return 1;
}

static int ScreenHolds(int x, int y, int w, int h, unsigned long rgb)
{
    // With IgnoreErrors installed, a failed request, as for a rectangle reaching off the screen,
    // returns null and counts as not found. Otherwise one matching pixel is enough.
    XImage* image = XGetImage(dpy, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (image == NULL)
        return 0;
    int found = 0;
    for (int j = 0; j < h && !found; ++j)
        for (int i = 0; i < w && !found; ++i)
            found = ChannelClose(XGetPixel(image, i, j) & 0xFFFFFF, rgb);
    XDestroyImage(image);
    return found;
}

static void CheckColours(double t)
{
    for (int i = 0; i < opt.ncolours; ++i) {
        struct ColourWait* c = &opt.colours[i];
        if (c->at < 0 && ScreenHolds(c->x, c->y, c->w, c->h, c->rgb))
            c->at = t;
    }
}

// Serves X events until done() is true or the deadline passes; after each batch of
// events and every PollMs (damage alone might miss a change) it runs check().
static int Serve(int (*done)(void), void (*check)(double), double deadline)
{
    for (;;) {
        int damaged = 0;
        while (XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            const double t = Now();
            if (e.type == damageEvent + XDamageNotify)
                damaged = 1;
            else
                HandleEvent(&e, t);
        }
        if (damaged)
            XDamageSubtract(dpy, damage, None, None);
        if (check != NULL)
            check(Now());
        // Tested before the deadline, so a result found by the last check still counts.
        if (done())
            return 1;
        const double left = deadline - Now();
        if (left <= 0)
            return 0;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        // The remaining time is rounded up: with 0.4 ms left it waits 1 ms, where 0 would make the
        // loop spin.
        poll(&p, 1, left < PollMs ? (int)left + 1 : PollMs);
    }
}

// A window of an earlier run that is still on the screen would meet a colour at once.
static int ScreenClear(void)
{
    for (int i = 0; i < opt.ncolours; ++i) {
        const struct ColourWait* c = &opt.colours[i];
        if (ScreenHolds(c->x, c->y, c->w, c->h, c->rgb))
            return 0;
    }
    return 1;
}

// With neither colours nor maps to wait for, this is true at once and Serve returns after its
// first round.
static int MilestonesDone(void)
{
    for (int i = 0; i < opt.ncolours; ++i)
        if (opt.colours[i].at < 0)
            return 0;
    for (int i = 0; i < opt.nmaps; ++i)
        if (opt.maps[i].at < 0)
            return 0;
    return 1;
}

static int Never(void) { return 0; }

// Waits inside Serve rather than SleepMs, so that X events are still handled and the window table
// stays current.
static void Idle(long ms) { Serve(Never, NULL, Now() + (double)ms); }

// The callbacks given to Serve take no argument of their own, so the wanted colour and the time it
// was seen pass through these two.
static unsigned long switchColour;
static double switchPainted;

static void CheckSwitch(double t)
{
    if (switchPainted < 0 && ScreenHolds(opt.checkX, opt.checkY, 1, 1, switchColour))
        switchPainted = t;
}

static int SwitchDone(void) { return switchPainted >= 0; }

static void Click(int x, int y)
{
    // The last argument of the XTest calls is a delay in milliseconds, and CurrentTime is zero, so
    // they act at once. Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    // Waits until the server has taken the click, so the time read after it does not precede the
    // click's delivery.
    XSync(dpy, False);
}

static void RunSwitches(void)
{
    for (long i = 0; i < opt.switches; ++i) {
        // Each target's colour must differ from what the check point shows before the click, or
        // the switch is met at once. With 3 targets, the fifth click (i = 4) goes to target 1.
        const struct Target* target = &opt.targets[i % opt.ntargets];
        switchColour = target->rgb;
        switchPainted = trackedUnmap = trackedMap = -1;
        Click(target->x, target->y);
        const double clicked = Now();
        // Serving stops once the colour is seen, so a map or unmap that comes later is missing
        // from this switch's line and prints as -1.
        const int ok = Serve(SwitchDone, CheckSwitch, clicked + (double)opt.timeoutMs);
        printf("switch %ld target %d page %.2f unmap %.2f map %.2f\n", i + 1, (int)(i % opt.ntargets),
               ok ? switchPainted - clicked : -1.0, trackedUnmap >= 0 ? trackedUnmap - clicked : -1.0,
               trackedMap >= 0 ? trackedMap - clicked : -1.0);
        if (!ok) {
            printf("error switch %ld: colour %06lx not seen\n", i + 1, target->rgb);
            // The remaining switches are given up, since they would start from an unknown page.
            return;
        }
        for (int k = 0; k < opt.nmemAt; ++k)
            if (opt.memAt[k] == i + 1) {
                Idle(opt.settleMs);
                char tag[32];
                snprintf(tag, sizeof tag, "after%ld", i + 1);
                ReportMemory(tag);
            }
        if (opt.pauseMs > 0)
            Idle(opt.pauseMs);
    }
}

// ---- the program under test

static void StartChild(void)
{
    // Taken before the fork, so every figure includes the cost of fork and exec.
    clock_gettime(CLOCK_MONOTONIC, &start);
    child = fork();
    if (child < 0)
        Die("fork: %s", strerror(errno));
    if (child == 0) {
        // Closes only the child's copy of the socket. XCloseDisplay here would speak to the server
        // over the connection that the parent still uses.
        close(ConnectionNumber(dpy));
        // The child leads a group of its own, numbered by its pid, which is what lets SignalTree
        // signal the group as -child.
        setpgid(0, 0);
        execvp(opt.command[0], opt.command);
        fprintf(stderr, "bench_watch: cannot run %s: %s\n", opt.command[0], strerror(errno));
        // _exit leaves out exit handlers and the flushing of stdio buffers inherited from the
        // parent.
        _exit(127);
    }
}

// Reaps every child that has ended, adopted orphans included, until one is still running (1) or
// none is left (0).
static int AnyChildLeft(void)
{
    for (;;) {
        const pid_t p = waitpid(-1, NULL, WNOHANG);
        if (p == 0)
            return 1;
        if (p < 0)
            return 0;
    }
}

static void SignalTree(int sig)
{
    static struct Proc procs[8192];
    const int n = ReadProcs(procs, 8192);
    const pid_t self = getpid();
    // Reaches direct children, adopted orphans and the program's group. A deeper process that left
    // the group is reached in a later call, once its parents have died and it has passed to this
    // process.
    for (int i = 0; i < n; ++i)
        if (procs[i].pid != self && procs[i].ppid == self)
            kill(procs[i].pid, sig);
    kill(-child, sig);
}

// Ends the program the way a session would (SIGTERM), then whatever is left over.
static void StopChild(void)
{
    kill(child, SIGTERM);
    // Allows about 3 seconds in steps of 10 ms. After about one second SIGTERM goes to the whole
    // tree, and what outlives the loop is killed.
    for (int i = 0; i < 300 && AnyChildLeft(); ++i) {
        if (i == 100)
            SignalTree(SIGTERM);
        SleepMs(10);
    }
    while (AnyChildLeft()) {
        SignalTree(SIGKILL);
        SleepMs(10);
    }
}

// Everything that must see the program from its first moment is set up before StartChild: the
// subreaper role, the error handler, the root's events and the damage object. The milestones are
// then served and reported, followed, if all were met, by the settled memory and the switches;
// StopChild runs either way.
int main(int argc, char** argv)
{
    ParseArgs(argc, argv);
    // Line buffering shows each figure as it is printed, even into a pipe, and leaves no finished
    // line in the buffer for the fork to copy.
    setvbuf(stdout, NULL, _IOLBF, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    dpy = XOpenDisplay(NULL);
    if (dpy == NULL)
        Die("cannot open display");
    // Xlib's default handler ends the process on an error, such as a request about a window that
    // has just gone.
    XSetErrorHandler(IgnoreErrors);
    root = DefaultRootWindow(dpy);
    int damageError = 0, xtest[4];
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
        Die("no DAMAGE extension");
    if (!XTestQueryExtension(dpy, &xtest[0], &xtest[1], &xtest[2], &xtest[3]))
        Die("no XTEST extension");
    XSelectInput(dpy, root, SubstructureNotifyMask);
    damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
    XSync(dpy, False);

    for (int i = 0; i < 300 && !ScreenClear(); ++i)
        SleepMs(10);
    if (!ScreenClear())
        printf("error a colour to wait for is on the screen before the start\n");
    StartChild();
    // The start instant on CLOCK_MONOTONIC, to line these figures up with other traces.
    printf("pid %d start %ld.%09ld\n", child, (long)start.tv_sec, start.tv_nsec);
    pthread_t sampler;
    if (opt.sampleMs > 0) {
        sampling = 1;
        pthread_create(&sampler, NULL, Sampler, NULL);
    }
    // The deadline counts from the program's start, not from this call.
    const int ok = Serve(MilestonesDone, CheckColours, (double)opt.timeoutMs);
    printf("t firstwindow %.2f\n", firstWindow);
    for (int i = 0; i < opt.nmaps; ++i)
        printf("t %s %.2f\n", opt.maps[i].label, opt.maps[i].at);
    for (int i = 0; i < opt.ncolours; ++i)
        printf("t %s %.2f\n", opt.colours[i].label, opt.colours[i].at);
    if (!ok)
        printf("error milestones not all reached in %ld ms\n", opt.timeoutMs);
    if (ok && opt.settleMs > 0) {
        Idle(opt.settleMs);
        if (opt.sampleMs > 0) {
            // The sampler is stopped and joined before ReportMemory, since both go through
            // TreeMemory and its static arrays.
            sampling = 0;
            pthread_join(sampler, NULL);
            printf("peak pss %ld rss %ld anon %ld\n", peakPss, peakRss, peakAnon);
        }
        ReportMemory("settled");
    }
    if (ok)
        RunSwitches();
    // Reached with the sampler still running when the milestones failed or no settle time was
    // given; no peak line is printed then.
    if (sampling) {
        sampling = 0;
        pthread_join(sampler, NULL);
    }
    StopChild();
    XCloseDisplay(dpy);
    // The status speaks of the milestones alone; a switch that fails shows in its own error line.
    return ok ? 0 : 1;
}
