#include "model/NSWineRegistry.h"

#include "model/NSPathUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/OpenFilePath.h"
#include "platform/QRXFileManager.h"
#include "platform/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

namespace {

const QString kRegistrySuffix = QStringLiteral(".reg");
const QString kTrackerPrefix = QStringLiteral(".mg_tracker_");
const QString kDefaultValueMarker = QStringLiteral("@=");
const QByteArray kTimeLinePrefix("#time=");

// An empty result that still counts as text, unlike a null QString.
QString emptyText()
{
    return QStringLiteral("");
}

QString textOf(const QByteArray &bytes)
{
    return bytes.isEmpty() ? emptyText() : QString::fromUtf8(bytes);
}

// What a whole-text pass learns: whether every byte is 7-bit, and whether
// some run of three or more line breaks wants shrinking. Both in one pass, as
// it runs over every registry that is loaded, and Wine's system.reg can be
// tens of MiB.
struct TextFacts
{
    bool ascii = true;
    bool tight = true; // no run of three line breaks
};

// Built twice, the wider form picked at start-up where the processor has it:
// this pass is most of the work of loading a registry.
[[gnu::target_clones("avx2", "default")]] TextFacts examine(const char *data, qsizetype size)
{
    TextFacts facts;
    qsizetype at = 0;
#if defined(__GNUC__)
    // Thirty-two bytes at a time, each compared with the two after it.
    using Bytes = unsigned char __attribute__((vector_size(32)));
    const Bytes breaks = Bytes{} + '\n';
    Bytes seen = {};
    Bytes triples = {};
    for (; at + 34 <= size; at += 32) {
        Bytes first, second, third;
        std::memcpy(&first, data + at, sizeof first);
        std::memcpy(&second, data + at + 1, sizeof second);
        std::memcpy(&third, data + at + 2, sizeof third);
        seen |= first;
        triples |= Bytes((first == breaks) & (second == breaks) & (third == breaks));
    }
    std::uint64_t seenWords[4];
    std::uint64_t tripleWords[4];
    std::memcpy(seenWords, &seen, sizeof seenWords);
    std::memcpy(tripleWords, &triples, sizeof tripleWords);
    facts.ascii = ((seenWords[0] | seenWords[1] | seenWords[2] | seenWords[3]) & 0x8080808080808080ULL) == 0;
    facts.tight = (tripleWords[0] | tripleWords[1] | tripleWords[2] | tripleWords[3]) == 0;
#endif
    for (; at < size; ++at) {
        if (static_cast<unsigned char>(data[at]) & 0x80)
            facts.ascii = false;
        if (at + 2 < size && data[at] == '\n' && data[at + 1] == '\n' && data[at + 2] == '\n')
            facts.tight = false;
    }
    return facts;
}

TextFacts examine(const QByteArray &bytes)
{
    return examine(bytes.constData(), bytes.size());
}

// A registry of tens of MiB is read and searched in a few slices at once,
// one thread each; a small one isn't worth a thread.
constexpr qsizetype kSliceSize = 4 * 1024 * 1024;
constexpr int kMostSlices = 4;

int slicesFor(qsizetype size)
{
    const auto cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<qsizetype>(size / kSliceSize, 1, std::min(cores, kMostSlices)));
}

// work(slice, from, to) for each slice of [0, size), all at once; a slice
// whose thread can't be started runs on the calling thread.
void forEachSlice(qsizetype size, int slices, const std::function<void(int, qsizetype, qsizetype)> &work)
{
    const auto bound = [&](int slice) { return size * slice / slices; };
    std::vector<std::thread> threads;
    for (int slice = 1; slice < slices; ++slice) {
        try {
            threads.emplace_back(work, slice, bound(slice), bound(slice + 1));
        } catch (const std::system_error &) {
            work(slice, bound(slice), bound(slice + 1));
        }
    }
    work(0, 0, bound(1));
    for (std::thread &thread : threads)
        thread.join();
}

// Filling a fresh buffer of tens of MiB costs more in page faults than in
// copying; asked for large pages, it faults once every 2 MiB. Only advice:
// without large pages the buffer works the same.
void adviseLargePages(QByteArray &buffer)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(buffer.size())) & ~(kLargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
#endif
}

// The file from where its offset stands to its end, in one go: for a file
// whose size changed while it was read in slices.
std::optional<QByteArray> readToEnd(int descriptor)
{
    QByteArray data;
    for (;;) {
        char more[65536];
        const ssize_t got = ::read(descriptor, more, sizeof more);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return data;
        data.append(more, got);
    }
}

// [from, to) of the file into the same place of the buffer; false when the
// file ends before or can't be read.
bool readSlice(int descriptor, char *buffer, qsizetype from, qsizetype to)
{
    while (from < to) {
        const ssize_t got = ::pread(descriptor, buffer + from, size_t(to - from), off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        from += got;
    }
    return true;
}

bool tripleBreakAt(const char *data, qsizetype size, qsizetype at)
{
    return at >= 0 && at + 2 < size && data[at] == '\n' && data[at + 1] == '\n' && data[at + 2] == '\n';
}

struct LoadedText
{
    QByteArray text;
    TextFacts facts;
};

// The whole file in one buffer sized from the file, so the text is never
// copied into a larger one as it comes in, read and examined a slice a
// thread. A file whose size changed meanwhile is read again in one go, to
// its end.
std::optional<LoadedText> readWholeFile(int descriptor)
{
    struct stat info;
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return std::nullopt;
    const auto size = qsizetype(info.st_size);
    QByteArray data(size, Qt::Uninitialized);
    adviseLargePages(data);
    const int slices = slicesFor(size);
    std::vector<char> whole(std::size_t(slices), 0);
    std::vector<TextFacts> facts(static_cast<std::size_t>(slices));
    char *buffer = data.data();
    forEachSlice(size, slices, [&](int slice, qsizetype from, qsizetype to) {
        // Each piece is examined as soon as it is read, while it is still in
        // the processor's cache; a piece is looked at from two bytes before
        // it, for a run of line breaks across the cut.
        constexpr qsizetype kPiece = 256 * 1024;
        TextFacts sliceFacts;
        for (qsizetype at = from; at < to; at += kPiece) {
            const qsizetype pieceEnd = std::min(to, at + kPiece);
            if (!readSlice(descriptor, buffer, at, pieceEnd))
                return;
            const qsizetype examined = std::max(from, at - 2);
            const TextFacts pieceFacts = examine(buffer + examined, pieceEnd - examined);
            sliceFacts.ascii = sliceFacts.ascii && pieceFacts.ascii;
            sliceFacts.tight = sliceFacts.tight && pieceFacts.tight;
        }
        whole[std::size_t(slice)] = 1;
        facts[std::size_t(slice)] = sliceFacts;
    });
    char past;
    if (std::count(whole.begin(), whole.end(), 1) != slices || ::pread(descriptor, &past, 1, off_t(size)) != 0) {
        std::optional<QByteArray> text = readToEnd(descriptor);
        if (!text)
            return std::nullopt;
        const TextFacts textFacts = examine(text->constData(), text->size());
        return LoadedText{std::move(*text), textFacts};
    }
    LoadedText loaded{std::move(data), TextFacts()};
    for (int slice = 0; slice < slices; ++slice) {
        loaded.facts.ascii = loaded.facts.ascii && facts[std::size_t(slice)].ascii;
        loaded.facts.tight = loaded.facts.tight && facts[std::size_t(slice)].tight;
        // A run of line breaks across the cut between two slices.
        const qsizetype cut = size * slice / slices;
        if (slice > 0 && (tripleBreakAt(buffer, size, cut - 2) || tripleBreakAt(buffer, size, cut - 1)))
            loaded.facts.tight = false;
    }
    return loaded;
}

// glibc's memmem is several times faster than a byte loop on registry-sized texts.
// Kept out of line: inlined, GCC loses track of the size guard and warns about
// reading past Qt's shared empty array.
[[gnu::noinline]] qsizetype findBytes(const QByteArray &text, const char *needle, qsizetype needleSize, qsizetype from)
{
    if (from < 0 || needleSize <= 0 || from + needleSize > text.size())
        return -1;
    const void *hit = ::memmem(text.constData() + from, size_t(text.size() - from), needle, size_t(needleSize));
    return hit ? static_cast<const char *>(hit) - text.constData() : -1;
}

bool startsLine(const QByteArray &text, qsizetype at)
{
    return at == 0 || text.at(at - 1) == '\n';
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The end of a section: its blank line, or the end of the text.
qsizetype sectionEnd(const QByteArray &text, qsizetype from)
{
    const qsizetype blank = findBytes(text, "\n\n", 2, from);
    return blank < 0 ? text.size() : blank;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Wine compares key names without regard to case. The file is ASCII (Wine
// escapes everything else), so ASCII letters are all there is to fold.
bool equalIgnoringCase(const char *a, const char *b, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (a[i] != b[i] && asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool containsIgnoringCase(const QByteArray &text, const QByteArray &part)
{
    for (qsizetype at = 0; at + part.size() <= text.size(); ++at) {
        if (equalIgnoringCase(text.constData() + at, part.constData(), part.size()))
            return true;
    }
    return false;
}

// The first `first` at the start of a line in [from, end). A file of
// headers has a "[" every few hundred bytes: looking for the line break and
// the "[" together, a run of bytes at a time, goes past them without a stop
// at each. When `last` isn't 0, most lines whose byte `lastOffset` after the
// start isn't `last` are passed over too (a header's closing "]", where the
// header looked for ends: other headers are mostly of other lengths); the
// caller still checks what it gets. The text is `size` bytes long.
[[gnu::target_clones("avx2", "default")]] qsizetype findFirstAtLineStart(const char *data, qsizetype from,
                                                                         qsizetype end, char first, qsizetype size,
                                                                         qsizetype lastOffset, char last)
{
    if (from >= end)
        return -1;
    if (data[from] == first && (from == 0 || data[from - 1] == '\n'))
        return from;
    qsizetype at = from + 1;
#if defined(__GNUC__)
    using Bytes = unsigned char __attribute__((vector_size(32)));
    const Bytes breaks = Bytes{} + '\n';
    const Bytes firsts = Bytes{} + static_cast<unsigned char>(first);
    const Bytes lasts = Bytes{} + static_cast<unsigned char>(last);
    // Where the bytes `lastOffset` on still lie inside the text.
    const qsizetype lastsEnd = last != 0 && lastOffset > 0 ? std::min(end, size - lastOffset) : 0;
    for (; at + 32 <= end; at += 32) {
        Bytes previous, current;
        std::memcpy(&previous, data + at - 1, sizeof previous);
        std::memcpy(&current, data + at, sizeof current);
        Bytes hits = Bytes((previous == breaks) & (current == firsts));
        if (at + 32 <= lastsEnd) {
            Bytes ending;
            std::memcpy(&ending, data + at + lastOffset, sizeof ending);
            hits &= Bytes(ending == lasts);
        }
        std::uint64_t words[4];
        std::memcpy(words, &hits, sizeof words);
        for (int word = 0; word < 4; ++word) {
            if (words[word] != 0)
                return at + word * 8 + __builtin_ctzll(words[word]) / 8;
        }
    }
#endif
    for (; at < end; ++at) {
        if (data[at] == first && data[at - 1] == '\n')
            return at;
    }
    return -1;
}

// The first line from `from` on that begins with `head`, whatever the case
// of its letters.
qsizetype findAtLineStart(const QByteArray &text, const QByteArray &head, qsizetype from, qsizetype before = -1)
{
    if (head.isEmpty() || from < 0)
        return -1;
    const char *data = text.constData();
    const qsizetype size = text.size();
    // Only lines that start before `before` count; what follows them is read to the end.
    const qsizetype end = before < 0 ? size : std::min(before, size);
    const char first = head.at(0);
    // Headers begin with "[", which has no case: only a "[" that starts a
    // line is looked at. Any other start is looked for line by line.
    const bool foldable = asciiLower(first) != first || (first >= 'a' && first <= 'z');
    const auto matches = [&](qsizetype candidate) {
        // The last character first: most other headers differ in length.
        return candidate + head.size() <= size
            && asciiLower(data[candidate + head.size() - 1]) == asciiLower(head.back())
            && equalIgnoringCase(data + candidate, head.constData(), head.size());
    };
    if (!foldable) {
        // A last byte with case is left to the check.
        const char back = head.back();
        const bool caseless = !(back >= 'a' && back <= 'z') && !(back >= 'A' && back <= 'Z');
        const char last = caseless ? back : 0;
        const qsizetype lastOffset = head.size() - 1;
        for (qsizetype at = findFirstAtLineStart(data, from, end, first, size, lastOffset, last); at >= 0;
             at = findFirstAtLineStart(data, at + 1, end, first, size, lastOffset, last)) {
            if (matches(at))
                return at;
        }
        return -1;
    }
    for (qsizetype at = from; at < end;) {
        qsizetype candidate = at;
        if (!startsLine(text, at)) {
            const void *hit = std::memchr(data + at, '\n', size_t(end - at));
            if (!hit)
                return -1;
            candidate = static_cast<const char *>(hit) - data + 1;
        }
        if (candidate < end && matches(candidate))
            return candidate;
        at = candidate + 1;
    }
    return -1;
}

// A header counts only where Wine writes one: at the start of a line, followed
// by its time stamp or the line's end. Anywhere else the same characters are
// part of a value or of a longer key path.
qsizetype findHeader(const QByteArray &text, const QByteArray &header, qsizetype from = 0, qsizetype before = -1)
{
    for (qsizetype at = findAtLineStart(text, header, from, before); at >= 0;
         at = findAtLineStart(text, header, at + 1, before)) {
        const qsizetype after = at + header.size();
        const char next = after < text.size() ? text.at(after) : '\n';
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n')
            return at;
    }
    return -1;
}

void dropTrailingLineBreaks(QByteArray &text)
{
    qsizetype size = text.size();
    while (size > 0 && text.at(size - 1) == '\n')
        --size;
    text.truncate(size);
}

// The entries of the section whose header ends at `bodyStart`.
QByteArray entriesAfterHeader(const QByteArray &text, qsizetype bodyStart)
{
    const QByteArray body = text.mid(bodyStart, sectionEnd(text, bodyStart) - bodyStart);
    const qsizetype firstBreak = body.indexOf('\n');
    if (firstBreak < 0)
        return {};
    // The rest of the header line is the time stamp.
    qsizetype start = firstBreak + 1;
    if (body.mid(start, kTimeLinePrefix.size()) == kTimeLinePrefix) {
        const qsizetype timeEnd = body.indexOf('\n', start);
        start = timeEnd < 0 ? body.size() : timeEnd + 1;
    }
    QByteArray entries = body.mid(start);
    dropTrailingLineBreaks(entries);
    return entries;
}

// Every run of three or more line breaks from `from` on becomes one blank line.
void shrinkBlankLines(QByteArray &text, qsizetype from = 0)
{
    qsizetype next = findBytes(text, "\n\n\n", 3, std::max<qsizetype>(from, 0));
    if (next < 0)
        return;
    while (next > 0 && text.at(next - 1) == '\n')
        --next;
    char *data = text.data();
    const qsizetype size = text.size();
    qsizetype read = next;
    qsizetype write = next;
    while (true) {
        // `read` is at the start of a run of line breaks: keep two of them.
        qsizetype runEnd = read;
        while (runEnd < size && data[runEnd] == '\n')
            ++runEnd;
        data[write++] = '\n';
        data[write++] = '\n';
        read = runEnd;
        next = findBytes(text, "\n\n\n", 3, read);
        const qsizetype chunkEnd = next < 0 ? size : next;
        std::memmove(data + write, data + read, size_t(chunkEnd - read));
        write += chunkEnd - read;
        read = chunkEnd;
        if (next < 0)
            break;
    }
    text.truncate(write);
}

qsizetype trailingLineBreaks(const char *data, qsizetype end, qsizetype limit)
{
    qsizetype count = 0;
    while (count < limit && end - count > 0 && data[end - count - 1] == '\n')
        ++count;
    return count;
}

// Removes the section that starts at `at`, in place. The text has no run of
// three line breaks, and gets none: the blank lines that meet where the
// section went shrink to one.
void removeSection(QByteArray &text, qsizetype at, qsizetype headerSize)
{
    char *data = text.data();
    const qsizetype size = text.size();
    qsizetype read = sectionEnd(text, at + headerSize);
    const qsizetype before = trailingLineBreaks(data, at, 3);
    qsizetype leading = 0;
    while (read + leading < size && data[read + leading] == '\n')
        ++leading;
    if (before + leading >= 3)
        read += leading - std::max<qsizetype>(0, 2 - before);
    std::memmove(data + at, data + read, size_t(size - read));
    text.truncate(at + size - read);
}

QString markerForKey(const QString &key)
{
    // Wine stores the default value as the value without a name.
    return key.isEmpty() ? kDefaultValueMarker : QLatin1Char('"') + key + QStringLiteral("\"=");
}

qsizetype findMarker(const QString &entries, const QString &marker)
{
    for (qsizetype at = entries.indexOf(marker); at >= 0; at = entries.indexOf(marker, at + 1))
        if (at == 0 || entries.at(at - 1) == QLatin1Char('\n'))
            return at;
    return -1;
}

// A long hex value goes on over lines that end with a backslash.
qsizetype valueEnd(const QString &entries, qsizetype start)
{
    qsizetype end = entries.indexOf(QLatin1Char('\n'), start);
    while (end > start && entries.at(end - 1) == QLatin1Char('\\'))
        end = entries.indexOf(QLatin1Char('\n'), end + 1);
    return end < 0 ? entries.size() : end;
}

// Where the name of a value ends, "=" included, when the line at `lineStart`
// begins one ("@=" or a quoted name); -1 for any other line.
qsizetype valueNameEnd(const QString &entries, qsizetype lineStart)
{
    if (QStringView(entries).mid(lineStart).startsWith(kDefaultValueMarker))
        return lineStart + kDefaultValueMarker.size();
    if (lineStart >= entries.size() || entries.at(lineStart) != QLatin1Char('"'))
        return -1;
    qsizetype close = lineStart + 1;
    while (close < entries.size() && entries.at(close) != QLatin1Char('"') && entries.at(close) != QLatin1Char('\n'))
        close += entries.at(close) == QLatin1Char('\\') ? 2 : 1;
    if (close + 1 >= entries.size() || entries.at(close) != QLatin1Char('"') || entries.at(close + 1) != QLatin1Char('='))
        return -1;
    return close + 2;
}

// The line in `entries` that starts with `name` ("\"Name\"="), whatever the
// case of its letters, as Wine compares value names.
qsizetype findValueNamed(const QString &entries, QStringView name)
{
    for (qsizetype line = 0; line < entries.size();) {
        if (QStringView(entries).mid(line, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return line;
        const qsizetype next = entries.indexOf(QLatin1Char('\n'), line);
        if (next < 0)
            break;
        line = next + 1;
    }
    return -1;
}

void appendLine(QString &entries, QStringView line)
{
    if (!entries.isEmpty() && !entries.endsWith(QLatin1Char('\n')))
        entries.append(QLatin1Char('\n'));
    entries.append(line);
}

// Wine loads a key that the file holds more than once into one key: a later
// copy's value replaces the data of a value of the same name, which keeps its
// first spelling and place, and its other values come after. Lines that are
// no value are kept once.
void mergeLaterEntries(QString &entries, const QString &later)
{
    for (qsizetype line = 0; line < later.size();) {
        const qsizetype nameEnd = valueNameEnd(later, line);
        qsizetype end = nameEnd < 0 ? later.indexOf(QLatin1Char('\n'), line) : valueEnd(later, nameEnd);
        if (end < 0)
            end = later.size();
        const QStringView record = QStringView(later).mid(line, end - line);
        if (nameEnd >= 0) {
            const qsizetype at = findValueNamed(entries, record.left(nameEnd - line));
            if (at >= 0) {
                const qsizetype start = at + (nameEnd - line);
                entries.replace(start, valueEnd(entries, start) - start, record.mid(nameEnd - line).toString());
            } else {
                appendLine(entries, record);
            }
        } else if (!record.isEmpty() && !entries.split(QLatin1Char('\n')).contains(record.toString())) {
            appendLine(entries, record);
        }
        line = end + 1;
    }
}

// A value may break its line only where the file's continuation does; a
// trailing backslash would swallow the entry below it.
bool isValidValue(const QString &value)
{
    if (value.contains(QLatin1Char('\r')) || value.endsWith(QLatin1Char('\\')))
        return false;
    for (qsizetype at = value.indexOf(QLatin1Char('\n')); at >= 0; at = value.indexOf(QLatin1Char('\n'), at + 1))
        if (at == 0 || value.at(at - 1) != QLatin1Char('\\'))
            return false;
    return true;
}

bool isAcceptedEdit(const QString &value, const QString &key)
{
    return !hasLineBreak(key) && (value.isEmpty() || isValidValue(value));
}

QString stringOrNull(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool areAcceptedEdits(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!isAcceptedEdit(stringOrNull(it.value()), it.key()))
            return false;
    }
    return true;
}

// Where every section with the header begins: the first, then each later
// copy that begins after the blank line ending the one before it (a header
// line inside a section is part of that section). Found in one pass over
// the text, in slices at once.
std::vector<qsizetype> sectionsWithHeader(const QByteArray &text, const QByteArray &header)
{
    const int slices = slicesFor(text.size());
    std::vector<std::vector<qsizetype>> found(static_cast<std::size_t>(slices));
    forEachSlice(text.size(), slices, [&](int slice, qsizetype from, qsizetype to) {
        for (qsizetype at = findHeader(text, header, from, to); at >= 0; at = findHeader(text, header, at + 1, to))
            found[std::size_t(slice)].push_back(at);
    });
    std::vector<qsizetype> starts;
    qsizetype lastSectionEnd = 0;
    for (const std::vector<qsizetype> &inSlice : found) {
        for (const qsizetype at : inSlice) {
            if (at < lastSectionEnd)
                continue;
            starts.push_back(at);
            lastSectionEnd = sectionEnd(text, at + header.size());
        }
    }
    return starts;
}

// The entries of those sections, as Wine reads them together.
QString entriesOfEverySection(const QByteArray &text, const QByteArray &header, const std::vector<qsizetype> &starts)
{
    QString entries;
    for (const qsizetype copy : starts) {
        const QString copyEntries = textOf(entriesAfterHeader(text, copy + header.size()));
        if (entries.isNull())
            entries = copyEntries;
        else
            mergeLaterEntries(entries, copyEntries);
    }
    return entries.isNull() ? emptyText() : entries;
}

bool isValidSectionHeader(const QString &header)
{
    return header.size() >= 2 && header.startsWith(QLatin1Char('[')) && header.endsWith(QLatin1Char(']'))
        && !hasLineBreak(header);
}

} // namespace

NSWineRegistry::NSWineRegistry() = default;

NSWineRegistry::~NSWineRegistry()
{
    dropTracker();
}

void NSWineRegistry::dropTracker()
{
    if (!m_regTrackerFileHandle)
        return;
    // Trackers are only for the lifetime of their registry; left behind they
    // would pile up in the wrapper with every path assignment.
    const QString trackerPath = OpenFilePath::ofDescriptor(m_regTrackerFileHandle->handle());
    m_regTrackerFileHandle->close();
    m_regTrackerFileHandle.reset();
    if (!trackerPath.isEmpty())
        QFile::remove(trackerPath);
}

Result<void> NSWineRegistry::removeStaleTrackersOfWrapper(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty())
        return {};
    static const QRegularExpression trackerName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kTrackerPrefix)
        + QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    const QString folder = wrapperPath + QStringLiteral("/Contents");
    // A tracker is made, closed and opened again: one made a moment ago may
    // be between the two and still have its owner.
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-60);
    std::optional<Failure> firstFailure;
    for (const QFileInfo &tracker :
         QDir(folder).entryInfoList({kTrackerPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!trackerName.match(tracker.fileName()).hasMatch() || tracker.lastModified() > settled
            || RunningProcesses::isFileOpen(tracker.filePath()))
            continue;
        if (!QFile::remove(tracker.filePath()) && !firstFailure)
            firstFailure = Failure(MGLocalized("The leftover file \"%1\" couldn't be removed.").arg(tracker.filePath()));
    }
    if (firstFailure)
        return *firstFailure;
    return {};
}

std::unique_ptr<NSWineRegistry> NSWineRegistry::registriesFromFileNamed(const QString &name, const QString &portPath)
{
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(portPath);
    if (prefix.isEmpty() || name.isEmpty())
        return nullptr;
    return registriesFromFileAtPath(prefix + name + kRegistrySuffix);
}

std::unique_ptr<NSWineRegistry> NSWineRegistry::registriesFromFileAtPath(const QString &path)
{
    if (!path.endsWith(kRegistrySuffix))
        return nullptr;
    std::unique_ptr<NSWineRegistry> registry(new NSWineRegistry);
    registry->setRegistryPath(path);
    registry->reloadContents();
    return registry;
}

std::unique_ptr<NSWineRegistry> NSWineRegistry::registriesFromString(const QString &text)
{
    if (text.isNull())
        return nullptr;
    std::unique_ptr<NSWineRegistry> registry(new NSWineRegistry);
    registry->setRegistryContents(text);
    return registry;
}

void NSWineRegistry::setRegistryPath(const QString &path)
{
    dropTracker();
    m_regFileName.clear();
    m_regPathBackup.clear();
    if (path.isEmpty() || !path.endsWith(kRegistrySuffix))
        return;

    const QFileInfo file(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QFileInfo holder(file.absolutePath());
    m_regFileName = holder.fileName() + QLatin1Char('/') + file.fileName();
    m_regPathBackup = path;

    // A file directly under the root has no folder two levels up to follow.
    const QString trackerFolder = holder.absolutePath();
    if (holder.fileName().isEmpty() || trackerFolder == holder.absoluteFilePath())
        return;
    const QString trackerPath = trackerFolder + QLatin1Char('/') + kTrackerPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QRXFileManager::regularFileExistsAtPath(trackerPath)) {
        QFile create(trackerPath);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return; // the registry keeps working with the given path
    }
    auto tracker = std::make_unique<QFile>(trackerPath);
    if (tracker->open(QIODevice::ReadOnly))
        m_regTrackerFileHandle = std::move(tracker);
    else
        QFile::remove(trackerPath);
}

QString NSWineRegistry::registryPath() const
{
    if (m_regTrackerFileHandle) {
        const QString trackerPath = OpenFilePath::ofDescriptor(m_regTrackerFileHandle->handle());
        if (!trackerPath.isEmpty())
            return QFileInfo(trackerPath).path() + QLatin1Char('/') + m_regFileName;
    }
    return m_regPathBackup.isEmpty() ? QString() : m_regPathBackup;
}

bool NSWineRegistry::reloadContents()
{
    const QString path = registryPath();
    // Only a regular file: a link to a device would never end.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::optional<LoadedText> loaded = readWholeFile(file.handle());
    if (!loaded || !loaded->facts.ascii)
        return false;
    m_registryContents = std::move(loaded->text);
    m_knownAscii = true;
    m_knownTight = loaded->facts.tight;
    return true;
}

bool NSWineRegistry::synchronize()
{
    const QString path = registryPath();
    if (path.isEmpty() || !m_registryContents)
        return false;
    if (!m_knownAscii)
        m_knownAscii = examine(*m_registryContents).ascii;
    if (!m_knownAscii)
        return false;
    return AtomicFile::writeData(path, *m_registryContents).ok();
}

QString NSWineRegistry::registryContents() const
{
    return m_registryContents ? textOf(*m_registryContents) : QString();
}

void NSWineRegistry::setRegistryContents(const QString &text)
{
    if (text.isNull()) {
        m_registryContents.reset();
        return;
    }
    m_registryContents = text.toUtf8();
    const TextFacts facts = examine(*m_registryContents);
    m_knownAscii = facts.ascii;
    m_knownTight = facts.tight;
}

void NSWineRegistry::makeTight()
{
    if (!m_knownTight)
        shrinkBlankLines(*m_registryContents);
    m_knownTight = true;
}

void NSWineRegistry::appendSection(const QByteArray &section)
{
    // The same as appending three line breaks and the section and then
    // shrinking every longer run, without a pass over the whole text.
    makeTight();
    QByteArray &text = *m_registryContents;
    text.chop(trailingLineBreaks(text.constData(), text.size(), text.size()));
    qsizetype leading = 0;
    while (leading < section.size() && section.at(leading) == '\n')
        ++leading;
    const qsizetype junction = text.size();
    text.append("\n\n");
    text.append(section.constData() + leading, section.size() - leading);
    shrinkBlankLines(text, junction);
    m_knownAscii = m_knownAscii && examine(section).ascii;
}

void NSWineRegistry::removeSections(const std::vector<qsizetype> &starts, qsizetype headerSize)
{
    // A removal moves only what lies after it, by what it took away.
    qsizetype removed = 0;
    for (const qsizetype start : starts) {
        const qsizetype before = m_registryContents->size();
        removeSection(*m_registryContents, start - removed, headerSize);
        removed += before - m_registryContents->size();
    }
}

QString NSWineRegistry::registryEntriesWithHeader(const QString &header) const
{
    if (!m_registryContents || header.isEmpty() || hasLineBreak(header))
        return emptyText();
    const QByteArray headerBytes = header.toUtf8();
    return entriesOfEverySection(*m_registryContents, headerBytes,
                                 sectionsWithHeader(*m_registryContents, headerBytes));
}

std::vector<NSWineRegistry::Section> NSWineRegistry::sectionsWithEntries() const
{
    return m_registryContents ? sectionsWithEntriesOfText(*m_registryContents) : std::vector<Section>();
}

std::vector<NSWineRegistry::Section> NSWineRegistry::sectionsWithEntriesOfText(const QByteArray &text)
{
    std::vector<Section> sections;
    // Keyed by the header with its letters folded, as Wine matches keys.
    QHash<QByteArray, std::size_t> indexOfHeader;
    for (qsizetype at = findAtLineStart(text, QByteArrayLiteral("["), 0); at >= 0;) {
        const qsizetype lineEnd = [&] {
            const qsizetype end = text.indexOf('\n', at);
            return end < 0 ? text.size() : end;
        }();
        const qsizetype close = text.indexOf(']', at + 1);
        const qsizetype open = text.indexOf('[', at + 1);
        const qsizetype after = close + 1;
        const bool isHeader = close >= 0 && close < lineEnd && (open < 0 || open > close)
            && (after >= text.size() || text.at(after) == ' ' || text.at(after) == '\t' || text.at(after) == '\r'
                || text.at(after) == '\n');
        if (isHeader) {
            const QByteArray header = text.mid(at, after - at);
            QByteArray folded = header;
            for (char &c : folded)
                c = asciiLower(c);
            const QString entries = textOf(entriesAfterHeader(text, after));
            const auto known = indexOfHeader.constFind(folded);
            if (known == indexOfHeader.cend()) {
                indexOfHeader.insert(folded, sections.size());
                sections.push_back({QString::fromUtf8(header), entries, folded});
            } else {
                mergeLaterEntries(sections[*known].entries, entries);
            }
        }
        at = findAtLineStart(text, QByteArrayLiteral("["), lineEnd);
    }
    return sections;
}

QStringList NSWineRegistry::registriesWhichHeaderMatchesWithGramar(const QString &pattern) const
{
    QStringList sections;
    if (!m_registryContents || pattern.isEmpty() || hasLineBreak(pattern))
        return sections;
    const QByteArray &text = *m_registryContents;
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));

    auto listIfEntries = [&](QByteArray section) {
        dropTrailingLineBreaks(section);
        if (section.contains('\n'))
            sections.append(textOf(section));
    };

    if (star < 0) {
        // Without a wildcard the pattern is one header, listed in each of its copies.
        const QByteArray header = pattern.toUtf8();
        for (qsizetype at = findHeader(text, header); at >= 0; at = findHeader(text, header, at + 1))
            listIfEntries(text.mid(at, sectionEnd(text, at + header.size()) - at));
        return sections;
    }

    // Every header begins with "[", so an empty head stands for any header.
    const QByteArray head = star == 0 ? QByteArray("[") : pattern.left(star).toUtf8();
    const qsizetype secondStar = pattern.indexOf(QLatin1Char('*'), star + 1);
    const QByteArray tail = pattern.mid(star + 1, secondStar < 0 ? -1 : secondStar - star - 1).toUtf8();

    for (qsizetype at = findAtLineStart(text, head, 0); at >= 0;) {
        const qsizetype pieceStart = at + head.size();
        const qsizetype next = findAtLineStart(text, head, pieceStart);
        const qsizetype end = std::min(sectionEnd(text, pieceStart), next < 0 ? text.size() : next);
        const qsizetype headerLineEnd = text.indexOf('\n', pieceStart);
        const QByteArray headerLine
            = text.mid(at, (headerLineEnd < 0 || headerLineEnd > end ? end : headerLineEnd) - at);
        if (containsIgnoringCase(headerLine, tail))
            listIfEntries(text.mid(at, end - at));
        at = next;
    }
    return sections;
}

bool NSWineRegistry::addRegistry(const QString &section)
{
    if (!m_registryContents || section.isNull())
        return false;
    appendSection(section.toUtf8());
    return true;
}

void NSWineRegistry::deleteRegistryWithHeader(const QString &header)
{
    if (!m_registryContents || header.isEmpty() || hasLineBreak(header))
        return;
    const QByteArray headerBytes = header.toUtf8();
    std::vector<qsizetype> copies = sectionsWithHeader(*m_registryContents, headerBytes);
    if (copies.empty())
        return;
    if (!m_knownTight) {
        makeTight();
        copies = sectionsWithHeader(*m_registryContents, headerBytes);
    }
    removeSections(copies, headerBytes.size());
}

QString NSWineRegistry::getValueForKey(const QString &key, const QString &header) const
{
    return getValueForKeyFromRegistryEntries(key, registryEntriesWithHeader(header));
}

QString NSWineRegistry::getStringValueForKey(const QString &key, const QString &header) const
{
    return getStringValueForKeyFromRegistryEntries(key, registryEntriesWithHeader(header));
}

QStringList NSWineRegistry::getKeysAtRegistryHeader(const QString &header) const
{
    return getKeysFromRegistryEntries(registryEntriesWithHeader(header));
}

bool NSWineRegistry::setValue(const QString &value, const QString &key, const QString &header)
{
    return setValues(QVariantMap{{key, value.isEmpty() ? QVariant() : QVariant(value)}}, header);
}

bool NSWineRegistry::setValues(const QVariantMap &values, const QString &header)
{
    if (!m_registryContents || !isValidSectionHeader(header) || !areAcceptedEdits(values))
        return false;
    if (values.isEmpty())
        return true;
    const QByteArray headerBytes = header.toUtf8();

    std::vector<qsizetype> copies = sectionsWithHeader(*m_registryContents, headerBytes);
    qsizetype at = copies.empty() ? -1 : copies.front();
    QString entries = entriesOfEverySection(*m_registryContents, headerBytes, copies);
    if (!setValuesAtRegistryEntries(values, entries))
        return false;
    // Removing a value from a key that doesn't exist must not make the key.
    if (at < 0 && entries.isEmpty())
        return true;
    if (!m_knownTight && at >= 0) {
        makeTight();
        copies = sectionsWithHeader(*m_registryContents, headerBytes);
        at = copies.empty() ? -1 : copies.front();
    }

    // The section keeps the file's own spelling of its header.
    const QByteArray fileHeader = at >= 0 ? m_registryContents->mid(at, headerBytes.size()) : headerBytes;
    if (at >= 0)
        removeSections(copies, headerBytes.size());
    QByteArray section = entries.toUtf8();
    dropTrailingLineBreaks(section);
    appendSection(fileHeader + '\n' + section + '\n');
    return true;
}

QString NSWineRegistry::getValueForKeyFromRegistryEntries(const QString &key, const QString &entries)
{
    if (hasLineBreak(key))
        return {};
    const QString marker = markerForKey(key);
    const qsizetype at = findMarker(entries, marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const QString value = entries.mid(start, valueEnd(entries, start) - start);
    return value.isNull() ? emptyText() : value;
}

QString NSWineRegistry::getStringValueForKeyFromRegistryEntries(const QString &key, const QString &entries)
{
    if (hasLineBreak(key))
        return {};
    const QString marker = markerForKey(key) + QLatin1Char('"');
    const qsizetype at = findMarker(entries, marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    qsizetype lineEnd = entries.indexOf(QLatin1Char('\n'), start);
    if (lineEnd < 0)
        lineEnd = entries.size();
    // The closing quote ends the line; one inside the value is escaped.
    if (lineEnd - 1 < start || entries.at(lineEnd - 1) != QLatin1Char('"'))
        return {};
    const QString value = entries.mid(start, lineEnd - 1 - start);
    return value.isNull() ? emptyText() : value;
}

QStringList NSWineRegistry::getKeysFromRegistryEntries(const QString &entries)
{
    QStringList keys;
    for (const QStringView line : QStringView(entries).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(kDefaultValueMarker)) {
            keys.append(QStringLiteral("@"));
            continue;
        }
        const qsizetype open = line.indexOf(QLatin1Char('"'));
        if (open < 0)
            continue; // a continuation line of a long value
        // The name ends at its first unescaped quote, so \"= inside a name is no end.
        qsizetype close = open + 1;
        while (close < line.size() && line.at(close) != QLatin1Char('"'))
            close += line.at(close) == QLatin1Char('\\') ? 2 : 1;
        if (close + 1 < line.size() && line.at(close + 1) == QLatin1Char('='))
            keys.append(line.mid(open + 1, close - open - 1).toString());
    }
    return keys;
}

bool NSWineRegistry::setValueForKeyAtRegistryEntries(const QString &value, const QString &key, QString &entries)
{
    if (!isAcceptedEdit(value, key))
        return false;
    const QString marker = markerForKey(key);
    const qsizetype at = findMarker(entries, marker);

    if (!value.isEmpty()) {
        if (at >= 0) {
            const qsizetype start = at + marker.size();
            entries.replace(start, valueEnd(entries, start) - start, value);
        } else {
            entries.prepend(marker + value + QLatin1Char('\n'));
        }
        return true;
    }

    if (at < 0)
        return true;
    entries.remove(at, valueEnd(entries, at + marker.size()) - at);
    if (at < entries.size() && entries.at(at) == QLatin1Char('\n'))
        entries.remove(at, 1);
    if (entries.contains(QStringLiteral("\n\n")))
        entries.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    return true;
}

bool NSWineRegistry::setValuesAtRegistryEntries(const QVariantMap &values, QString &entries)
{
    if (!areAcceptedEdits(values))
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!setValueForKeyAtRegistryEntries(stringOrNull(it.value()), it.key(), entries))
            return false; // not reached: every edit was checked above
    }
    return true;
}
