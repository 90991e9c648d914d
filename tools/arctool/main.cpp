// arctool: packs, lists, extracts and verifies the game's .arc archives.
//
// Member names are Shift-JIS (CP932) inside an archive and UTF-8 on disk and
// on the terminal. Contents are copied byte for byte unless --sjis (pack) or
// --utf8 (extract) asks to convert text members.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ErrorLog.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "res/ArcArchive.h"

namespace {

// Command-line front end for the archive reader and writer. The arguments are parsed into one
// Options value, which is handed to the function for the chosen command, and that function's
// result becomes the exit status. Packing gathers and checks the file names, converts text if
// asked and writes the archive last. The reading commands share one way of opening an archive and
// then walk its index, where an entry may carry a problem or be absent. Names are turned into an
// escaped UTF-8 form both for the terminal and for paths on disk.
constexpr int kExitOk = 0;
// Status 1 means the command was understood but something was missing, unreadable or damaged.
// Status 2 means the command line itself was wrong, and it is returned before any archive is
// opened.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: arctool COMMAND ARGS [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  pack ARC DIR        pack every file below DIR (sorted by name) into ARC;\n"
    "                      member names are the paths relative to DIR\n"
    "  list ARC            show entry number, size, stored size, offset and name\n"
    "  extract ARC [DIR] [NAMES...]\n"
    "                      write the members (or only NAMES) below DIR (default .)\n"
    "  verify ARC          decode every member; exit status 1 when anything is damaged\n"
    "\n"
    "options:\n"
    "  --key KEY           index scramble key (default \"Vln-Arc\"; \"\" for none)\n"
    "  --store             pack: store members uncompressed (default: LZSS)\n"
    "  --sjis, --sjis-text pack: convert .txt, .csv and .ini members from UTF-8 to\n"
    "                      Shift-JIS (CP932); .txt and .ini get CR LF line ends\n"
    "  --utf8              extract: convert .txt, .csv and .ini members back to UTF-8\n"
    "                      (LF line ends for .txt and .ini)\n"
    "  -h, --help          this text\n"
    "\n"
    "Names are UTF-8 on disk and Shift-JIS in the archive, at most 31 bytes each.\n"
    "A name that has no Shift-JIS form is refused by pack; extract writes bytes\n"
    "that are not valid Shift-JIS as %XX.\n";

// The first plain word becomes the command and the rest go to args in order, so args[0] is the
// archive for all four commands.
struct Options {
    std::string command;
    std::vector<std::string> args;
    std::string key = kDefaultArcKey;
    bool store = false;
    bool sjis = false;
    bool utf8 = false;
    bool help = false;
};

// The format may hold at most two %s, filled from a and b. Names and messages must come in through
// these and never as part of fmt, since a "%" in them would be read as a conversion.
void Error(const char* fmt, const std::string& a = "", const std::string& b = "") {
    std::fprintf(stderr, "arctool: ");
    std::fprintf(stderr, fmt, a.c_str(), b.c_str());
    std::fprintf(stderr, "\n");
}

// A progress line for operations that take longer than a second.
class Progress {
  public:
    // Only the pointer is kept, so the label has to outlive the object; the callers pass string
    // literals.
    explicit Progress(const char* what) : m_What(what), m_Start(platform::NowMs()) {}
    ~Progress() {
        // The progress line is redrawn with a carriage return and has no line end of its own. One
        // is added only if something was drawn, so quick runs leave no blank line.
        if (m_Shown) std::fprintf(stderr, "\n");
    }
    void Update(std::size_t done, std::size_t total) {
        std::uint32_t now = platform::NowMs();
        // Nothing is shown in the first second, and after that at most one redraw every 200 ms.
        // With a start at 5000, a call at 5900 is silent, 6000 draws, 6100 is skipped and 6200
        // draws again. The unsigned differences stay right when the clock wraps around.
        if (now - m_Start < 1000 || now - m_Last < 200) return;
        m_Last = now;
        m_Shown = true;
        std::fprintf(stderr, "\r%s %zu/%zu", m_What, done, total);
        std::fflush(stderr);
    }

  private:
    const char* m_What;
    std::uint32_t m_Start;
    std::uint32_t m_Last = 0;
    bool m_Shown = false;
};

// Only the letters A to Z of the name are folded, so the suffix must be given in lower case. A
// name equal to the suffix matches too.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != suffix[i]) return false;
    }
    return true;
}

bool IsTextMember(const std::string& name) {
    return EndsWithNoCase(name, ".txt") || EndsWithNoCase(name, ".csv") ||
           EndsWithNoCase(name, ".ini");
}

bool WantsCrLf(const std::string& name) {
    // CSV members are left out on purpose of the line-end conversion: they change encoding only
    // and keep their line ends as they are.
    return EndsWithNoCase(name, ".txt") || EndsWithNoCase(name, ".ini");
}

// UTF-8 -> Shift-JIS, refusing characters that have no CP932 form (the
// converter puts '?' for them).
bool ToSjisStrict(const std::string& utf8, std::string& out) {
    out = platform::Sjis(utf8);
    // A question mark that was in the text already appears on both sides, so only added ones make
    // the counts differ: "a?" gives 1 and 1 and passes, while one character without a form gives 1
    // against 0. Counting bytes is enough, as 0x3F is never part of a multi-byte character in
    // either encoding.
    return std::count(out.begin(), out.end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

std::string ToCrLf(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A line feed that already follows a carriage return is left alone, so mixed input such as
        // "a\nb\r\n" becomes "a\r\nb\r\n" and a second pass changes nothing.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

std::string ToLf(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a carriage return directly before a line feed is dropped. A lone one stays, also at
        // the end of the text.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return out;
}

// Shift-JIS member name -> UTF-8 path below the output folder. Bytes that are
// not valid Shift-JIS and control characters become %XX; "." and ".."
// components are escaped so that nothing is written outside the folder.
std::string NameToPath(const std::string& sjis) {
    std::string utf8;
    for (std::size_t i = 0; i < sjis.size();) {
        unsigned char c = static_cast<unsigned char>(sjis[i]);
        // A lead byte at the very end has no partner and is taken alone, which keeps substr and
        // the step within the name.
        std::size_t len = platform::IsSjisLead(c) && i + 1 < sjis.size() ? 2 : 1;
        std::string ch = sjis.substr(i, len);
        // Control characters would convert without complaint, so they are given the replacement
        // character by hand to send them into the escaping branch below.
        std::string conv =
            (c < 0x20 || c == 0x7F) ? std::string("\xEF\xBF\xBD") : platform::ToUtf8(ch);
        if (conv.empty() || conv.find("\xEF\xBF\xBD") != std::string::npos) {
            // Both bytes of a pair that does not convert are escaped, so no part of the name is
            // lost from the output.
            for (unsigned char b : ch) {
                char buf[4];
                // Four bytes hold "%", two hex digits and the terminating zero.
                std::snprintf(buf, sizeof(buf), "%%%02X", b);
                utf8 += buf;
            }
        } else {
            utf8 += conv;
        }
        i += len;
    }
    std::string out;
    std::size_t start = 0;
    // With "<=" an empty name still makes one pass, and a trailing slash yields a last empty part.
    // The loop ends because start moves to one past the size.
    while (start <= utf8.size()) {
        std::size_t slash = utf8.find('/', start);
        if (slash == std::string::npos) slash = utf8.size();
        std::string part = utf8.substr(start, slash - start);
        if (part == ".") part = "%2E";
        if (part == "..") part = "%2E%2E";
        // Empty parts are dropped, which takes away leading and doubled slashes: "/a//../b" comes
        // out as the relative path "a/%2E%2E/b".
        if (!part.empty()) {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = slash + 1;
    }
    // A name that is empty or made of slashes alone still needs a file name of some kind.
    if (out.empty()) out = "%00";
    return out;
}

// Listing and verifying print the same form that extraction uses as the path, so control bytes in
// a damaged name reach the terminal as %XX.
std::string ShownName(const std::string& sjis) { return NameToPath(sjis); }

// Every file below dir, as paths relative to it with "/" between folders.
void CollectFiles(const std::string& dir, const std::string& prefix,
                  std::vector<std::string>& out) {
    std::vector<std::string> names = platform::ListDirectory(dir);
    for (const std::string& n : names) {
        if (n == "." || n == "..") continue;
        std::string full = platform::JoinPath(dir, n);
        if (platform::IsDirectory(full)) {
            // The prefix grows with the depth, so a file c in a/b is recorded as "a/b/c". Folders
            // themselves are not recorded, and an empty one leaves no trace in the archive.
            CollectFiles(full, prefix + n + "/", out);
        } else if (platform::FileExists(full)) {
            out.push_back(prefix + n);
        }
    }
}

bool OpenArchive(const std::string& path, const std::string& key, ArcArchive& arc) {
    if (!platform::FileExists(path)) {
        Error("cannot open %s: no such file", path);
        return false;
    }
    // The key has to be set before Open, because the index is scrambled with it. A wrong key need
    // not make Open fail, which is why the commands call HintWrongKey later.
    arc.SetKey(key.c_str());
    arc.Cache().SetLimit(0);
    if (!arc.Open(path.c_str())) {
        Error("%s is not a readable archive: %s", path, ErrorLog().LastMessage());
        return false;
    }
    return true;
}

// A wrong key turns the index into noise: say so instead of listing garbage.
void HintWrongKey(const ArcArchive& arc, const std::string& key) {
    // An entry counts once as bad if it has a problem, an empty name or a control byte in its
    // name. The hint needs more than half of them: of 10 entries, 5 bad ones stay silent and 6
    // bring the message. It does not affect the exit status.
    std::size_t bad = 0;
    for (const auto& e : arc.Entries()) {
        bool printable = !e.name.empty();
        for (unsigned char c : e.name)
            if (c < 0x20) printable = false;
        if (!e.problem.empty() || !printable) ++bad;
    }
    if (!arc.Entries().empty() && bad * 2 > arc.Entries().size())
        Error("most entries of the index look damaged; is the key \"%s\" right? (--key)", key);
}

int Pack(const Options& o) {
    if (o.args.size() != 2) {
        Error("pack needs ARC and DIR (see --help)");
        return kExitUsage;
    }
    const std::string& arcPath = o.args[0];
    const std::string& dir = o.args[1];
    if (!platform::IsDirectory(dir)) {
        Error("%s is not a folder", dir);
        return kExitFailed;
    }
    std::vector<std::string> files;
    CollectFiles(dir, "", files);

    // Both spellings are kept because the file is read from disk under the UTF-8 name and stored
    // under the Shift-JIS one.
    struct Item {
        std::string utf8;
        std::string sjis;
    };
    std::vector<Item> items;
    bool bad = false;
    // All names are checked before any content is read, and a bad one does not stop the loop, so a
    // single run reports every name that has to be changed.
    for (const std::string& f : files) {
        Item it{f, {}};
        if (!ToSjisStrict(f, it.sjis)) {
            Error("%s: the name has no Shift-JIS form", f);
            bad = true;
            continue;
        }
        // The limit is in bytes, not characters: 15 kanji and one ASCII letter make 31 and fit, 16
        // kanji make 32 and are refused.
        if (it.sjis.size() > kArcNameSize - 1) {
            Error("%s: the name is %s bytes in Shift-JIS; at most 31 fit", f,
                  std::to_string(it.sjis.size()));
            bad = true;
            continue;
        }
        items.push_back(std::move(it));
    }
    if (bad) return kExitFailed;
    // Sorting by the bytes of the stored name makes the member order independent of the order in
    // which the system lists the folder.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.sjis < b.sjis; });

    ArcWriter writer;
    writer.SetKey(o.key);
    writer.SetCompressed(!o.store);
    Progress progress("packing");
    std::size_t done = 0;
    for (const Item& it : items) {
        std::vector<std::uint8_t> data;
        if (!platform::ReadWholeFile(platform::JoinPath(dir, it.utf8), data)) {
            Error("cannot read %s", it.utf8);
            return kExitFailed;
        }
        if (o.sjis && IsTextMember(it.utf8)) {
            std::string text(data.begin(), data.end());
            // A byte order mark has no Shift-JIS form, so leaving it in would make the strict
            // conversion refuse the whole text.
            if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
            std::string sjis;
            if (!ToSjisStrict(text, sjis)) {
                Error("%s: the text has characters without a Shift-JIS form", it.utf8);
                return kExitFailed;
            }
            // Line ends are added after the conversion; this works on bytes because CR and LF
            // codes never occur inside a two-byte Shift-JIS character.
            if (WantsCrLf(it.utf8)) sjis = ToCrLf(sjis);
            data.assign(sjis.begin(), sjis.end());
        }
        if (!writer.Add(it.sjis, std::move(data))) {
            Error("%s: %s", it.utf8, writer.Error());
            return kExitFailed;
        }
        progress.Update(++done, items.size());
    }
    // Only a path with a folder part needs this: "out/a.arc" creates "out", while "a.arc" and
    // "/a.arc" create nothing.
    std::size_t slash = arcPath.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        !platform::MakeDirectories(arcPath.substr(0, slash))) {
        Error("cannot create the folder of %s", arcPath);
        return kExitFailed;
    }
    // The writer learns the path only here, so a failure in any step above leaves an older archive
    // at that path as it was.
    if (!writer.Write(arcPath)) {
        Error("%s", writer.Error());
        return kExitFailed;
    }
    std::printf("packed %zu members into %s (%s)\n", items.size(), arcPath.c_str(),
                o.store ? "stored" : "compressed");
    return kExitOk;
}

int List(const Options& o) {
    if (o.args.size() != 1) {
        Error("list needs ARC (see --help)");
        return kExitUsage;
    }
    ArcArchive arc;
    if (!OpenArchive(o.args[0], o.key, arc)) return kExitFailed;
    std::printf("%s: %u entries, %s\n", o.args[0].c_str(), arc.Count(),
                arc.IsCompressed() ? "compressed" : "stored");
    std::printf("%6s %11s %11s %11s  %s\n", "#", "size", "stored", "offset", "name");
    for (const auto& e : arc.Entries()) {
        std::printf("%6u %11u %11u %11u  %s", e.number, e.entry.size, e.entry.storedSize,
                    e.entry.offset, ShownName(e.name).c_str());
        // A stored size of 0 marks an entry without content. It is shown here, skipped by extract
        // and not counted by verify.
        if (e.entry.storedSize == 0) std::printf("  (absent)");
        if (!e.problem.empty()) std::printf("  [refused: %s]", e.problem.c_str());
        std::printf("\n");
    }
    // Damaged entries are marked in the table but do not make the command fail; checking is the
    // task of verify.
    HintWrongKey(arc, o.key);
    return kExitOk;
}

int Extract(const Options& o) {
    if (o.args.empty()) {
        Error("extract needs ARC (see --help)");
        return kExitUsage;
    }
    ArcArchive arc;
    if (!OpenArchive(o.args[0], o.key, arc)) return kExitFailed;
    // Member names start at the third argument, so the folder must be given, if only as ".", when
    // single members are wanted.
    std::string outDir = o.args.size() > 1 ? o.args[1] : ".";
    std::vector<std::string> wanted;  // folded Shift-JIS names
    for (std::size_t i = 2; i < o.args.size(); ++i)
        wanted.push_back(FoldArcName(platform::Sjis(o.args[i])));
    std::vector<bool> found(wanted.size(), false);

    // The entries a look-up would give: the last of each folded name, usable.
    std::vector<const ArcArchive::EntryInfo*> todo;
    for (const auto& e : arc.Entries()) {
        if (e.entry.storedSize == 0 || !e.problem.empty()) continue;
        const ArcIndexEntry* current = arc.Find(e.name.c_str());
        // Offset and stored size tell whether this entry is the one the look-up chose. With two
        // entries of the same name at offsets 100 and 500, Find gives the one at 500, and the
        // first is passed over instead of being written and then overwritten.
        if (!current || current->offset != e.entry.offset ||
            current->storedSize != e.entry.storedSize)
            continue;
        if (!wanted.empty()) {
            auto it = std::find(wanted.begin(), wanted.end(), FoldArcName(e.name));
            if (it == wanted.end()) continue;
            found[static_cast<std::size_t>(it - wanted.begin())] = true;
        }
        // These pointers lead into the entry list of arc, so the archive must stay open and
        // unchanged until the loop below is done.
        todo.push_back(&e);
    }
    int status = kExitOk;
    // Slot i belongs to argument i + 2. A missing name sets the exit status, but the members that
    // were found are still extracted.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!found[i]) {
            Error("%s: no such member", o.args[i + 2]);
            status = kExitFailed;
        }
    }
    if (!platform::MakeDirectories(outDir)) {
        Error("cannot create the folder %s", outDir);
        return kExitFailed;
    }
    Progress progress("extracting");
    std::size_t done = 0;
    for (const auto* e : todo) {
        std::string path = NameToPath(e->name);
        std::vector<std::uint8_t> data;
        std::string problem;
        // A damaged member is reported and skipped, so the rest of the archive can still be
        // recovered.
        if (arc.ReadEntry(e->entry, data, &problem) != ArcArchive::kReadOk) {
            Error("%s: %s", path, problem);
            status = kExitFailed;
            continue;
        }
        // The path is tested rather than the raw name because the suffix check works on readable
        // text; the line ends are changed after the conversion, in the reverse order of pack.
        if (o.utf8 && IsTextMember(path)) {
            std::string text = platform::ToUtf8(std::string(data.begin(), data.end()));
            if (WantsCrLf(path)) text = ToLf(text);
            data.assign(text.begin(), text.end());
        }
        std::string full = platform::JoinPath(outDir, path);
        std::size_t slash = full.rfind('/');
        if (slash != std::string::npos && slash > 0 &&
            !platform::MakeDirectories(full.substr(0, slash)))
            Error("cannot create the folder of %s", full);  // the write below fails and counts it
        if (!platform::WriteFileAtomic(full, data.data(), data.size())) {
            Error("cannot write %s", full);
            status = kExitFailed;
            continue;
        }
        progress.Update(++done, todo.size());
    }
    if (status == kExitOk)
        std::printf("extracted %zu members to %s\n", todo.size(), outDir.c_str());
    return status;
}

int Verify(const Options& o) {
    if (o.args.size() != 1) {
        Error("verify needs ARC (see --help)");
        return kExitUsage;
    }
    ArcArchive arc;
    if (!OpenArchive(o.args[0], o.key, arc)) return kExitFailed;
    std::size_t damaged = 0;
    std::size_t checked = 0;
    Progress progress("verifying");
    for (const auto& e : arc.Entries()) {
        // The total includes absent entries but checked does not, so the progress line may stop
        // short of it.
        progress.Update(checked, arc.Entries().size());
        if (e.entry.storedSize == 0 && e.problem.empty()) continue;  // absent by design
        ++checked;
        std::string problem = e.problem;
        // An entry already refused by the index check is not read; its problem is reported as it
        // stands. Otherwise the member is decoded into a buffer that is thrown away, as only the
        // result counts.
        if (problem.empty()) {
            std::vector<std::uint8_t> data;
            if (arc.ReadEntry(e.entry, data, &problem) == ArcArchive::kReadOk) continue;
        }
        std::fprintf(stderr, "damaged: #%u %s: %s\n", e.number, ShownName(e.name).c_str(),
                     problem.c_str());
        ++damaged;
    }
    if (damaged) {
        HintWrongKey(arc, o.key);
        // Absent entries are in neither number: 10 entries with 2 absent and 1 damaged give "1 of
        // 8".
        std::printf("%s: %zu of %zu entries damaged\n", o.args[0].c_str(), damaged, checked);
        return kExitFailed;
    }
    std::printf("%s: all %zu entries good\n", o.args[0].c_str(), checked);
    return kExitOk;
}

// Options may stand before, between or after the plain arguments. When one is repeated, the last
// value counts.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help" || a == "help") {
            o.help = true;
        } else if (a == "--key") {
            if (i + 1 >= argc) {
                Error("--key needs a value");
                return false;
            }
            // The next argument is taken whatever it looks like, so a key may begin with "-".
            o.key = argv[++i];
        } else if (a.rfind("--key=", 0) == 0) {
            // Six is the length of "--key="; with nothing after it the key is empty, which means
            // no scrambling.
            o.key = a.substr(6);
        } else if (a == "--store") {
            o.store = true;
        } else if (a == "--sjis" || a == "--sjis-text") {
            o.sjis = true;
        } else if (a == "--utf8") {
            o.utf8 = true;
        } else if (a.size() > 1 && a[0] == '-') {
            Error("unknown option %s (see --help)", a);
            return false;
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.args.push_back(a);
        }
    }
    // Checked after the loop so that it covers both ways of giving the key.
    if (o.key.size() > 255) {
        Error("the key is longer than 255 characters");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetHeadless(true);  // no message box windows from a command-line tool
    Options o;
    // The whole line is parsed before help is looked at, so an unknown option next to --help still
    // ends with status 2.
    if (!ParseArgs(argc, argv, o)) return kExitUsage;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (o.command.empty()) {
        // Help that was asked for goes to stdout with status 0; the same text for a missing
        // command goes to stderr, so that it does not mix with piped output.
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // An option that would have no effect is refused instead of ignored, so nobody believes a
    // conversion took place. With an unknown command this message comes before the one about the
    // command.
    if ((o.store || o.sjis) && o.command != "pack") {
        Error("--store and --sjis only apply to pack");
        return kExitUsage;
    }
    if (o.utf8 && o.command != "extract") {
        Error("--utf8 only applies to extract");
        return kExitUsage;
    }
    // Each command checks its own number of arguments.
    if (o.command == "pack") return Pack(o);
    if (o.command == "list") return List(o);
    if (o.command == "extract") return Extract(o);
    if (o.command == "verify") return Verify(o);
    Error("unknown command %s (see --help)", o.command);
    return kExitUsage;
}
