/*
 * Turns text into speech by running four ONNX models in sequence, and finds and loads the ONNX
 * Runtime library they depend on. ensureLoaded has to succeed before an Ort object is made,
 * because it installs the API table those objects call through. The loaders read the
 * configuration, the code-unit table and the voice styles from JSON and throw std::runtime_error
 * when a file cannot be used. call and callStreaming split a text into chunks and pass them one at
 * a time to infer, which prepares the text, predicts its duration, encodes it, refines random
 * noise into a latent and decodes that to samples. The load state is shared by the whole process
 * behind a mutex; the pipeline itself takes no lock.
 */
#include "supertonichelper.h"

#include "ttsconstants.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmutex.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcSupertonic, "paperloom.tts.supertonic")

// ---------------------------------------------------------------------------
// Loading the runtime

namespace {

// Guards the three variables below. ensureLoaded keeps it locked during the whole load, so tryLoad
// must not lock it again.
QMutex runtimeMutex;
QString runtimeLibraryPath;
// Set by the first ensureLoaded, whether it succeeds or fails; from then on the outcome is fixed.
bool runtimeTried = false;
// Empty means success once runtimeTried is set; before that it says nothing.
QString runtimeError;

// Loads one candidate and installs its API table. Returns an empty string on success and otherwise
// the reason, which ensureLoaded collects for its message.
QString tryLoad(const QString &path)
{
    // RTLD_NOW resolves the library's undefined functions here, so a missing dependency shows up
    // as a dlerror text and not as a crash in a later call. RTLD_LOCAL keeps its symbols out of
    // the global scope, which is why the entry point is fetched through the handle.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return QString::fromLocal8Bit(dlerror());
    using GetApiBase = const OrtApiBase *(ORT_API_CALL *)();
    auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
    if (!getApiBase) {
        dlclose(handle);
        return QStringLiteral("%1 has no OrtGetApiBase").arg(path);
    }
    const OrtApiBase *base = getApiBase();
    // GetApi gives null when the library is older than the API version of the headers this code
    // was built with. The call tables are laid out by version, so such a library cannot be used.
    const OrtApi *api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
    if (!api) {
        // The version string lives inside the library. It is copied into a QString before dlclose,
        // after which the pointer would dangle.
        const QString version = base ? QString::fromUtf8(base->GetVersionString()) : QString();
        dlclose(handle);
        return QStringLiteral("%1 (version %2) does not serve API version %3").arg(path, version).arg(ORT_API_VERSION);
    }
    // The library stays loaded for the rest of the process: its table is
    // process-wide.
    Ort::InitApi(api);
    qCDebug(lcSupertonic) << "ONNX Runtime loaded from" << path << "version" << base->GetVersionString();
    return {};
}

} // namespace

namespace OnnxRuntime {

// Has an effect only before the first ensureLoaded; a path set later is stored but no longer read.
void setLibraryPath(const QString &path)
{
    QMutexLocker lock(&runtimeMutex);
    runtimeLibraryPath = path;
}

// Returns an empty string when the runtime is ready, else the error text. Threads that call at the
// same time wait on the mutex and all get the result of the one attempt.
QString ensureLoaded()
{
    QMutexLocker lock(&runtimeMutex);
    if (runtimeTried)
        return runtimeError;
    // Set before the attempt so that a failure is remembered too: later calls return the same
    // error without searching the disk again.
    runtimeTried = true;
    const QLatin1String name("libonnxruntime.so.1");
    QStringList candidates;
    // An explicit path replaces the default places. If it does not load, there is no fallback to
    // them.
    if (!runtimeLibraryPath.isEmpty()) {
        candidates << runtimeLibraryPath;
    } else {
        // applicationDirPath needs an application object; without one, the loader's search path is
        // the sole candidate.
        if (QCoreApplication::instance())
            candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        candidates << name; // the loader's search path (the program's run path included)
    }
    QStringList reasons;
    for (const QString &candidate : std::as_const(candidates)) {
        // Existence is tested just for candidates with a slash. A bare name is resolved by dlopen
        // along its search path, whereas QFile::exists would look in the current directory and
        // wrongly reject it.
        if (candidate.contains(QLatin1Char('/')) && !QFile::exists(candidate)) {
            reasons << QStringLiteral("%1: no such file").arg(candidate);
            continue;
        }
        const QString reason = tryLoad(candidate);
        if (reason.isEmpty()) {
            runtimeError.clear();
            return {};
        }
        reasons << reason;
    }
    // The reasons of all candidates are joined, so the message shows why each place was turned
    // down and not merely the last one.
    runtimeError = QStringLiteral("ONNX Runtime could not be loaded: %1").arg(reasons.join(QLatin1String("; ")));
    qCWarning(lcSupertonic) << runtimeError;
    return runtimeError;
}

} // namespace OnnxRuntime

// ---------------------------------------------------------------------------
// Model files

namespace {

// Reads a file into memory. openError is a message prefix to which the path is appended, so it
// should end in a separator such as ": ".
QByteArray readWhole(const QString &path, const char *openError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string(openError) + path.toStdString());
    return file.readAll();
}

// Parses JSON of either root kind. A root of the wrong kind is not an error here: object() or
// array() on it then gives an empty container, and the callers see missing members.
QJsonDocument parse(const QByteArray &data, const char *parseError)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (doc.isNull())
        throw std::runtime_error(std::string(parseError) + error.errorString().toStdString());
    return doc;
}

// An integral JSON number within 32 bits, else 0.
int32_t readInt32(const QJsonValue &value)
{
    // Missing members and strings end here as 0. Callers that need a positive number can therefore
    // test for above 0 and catch absent, mistyped, fractional and oversized values at once: 512
    // gives 512, while 0.5 and "512" both give 0.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit into
    // int32_t is undefined behaviour.
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int32_t>::min()
        || d > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(d);
}

// Appends a three-level nested array in row-major order, the innermost index running fastest. A
// level that is not an array adds nothing, and a leaf that is not a number adds 0, so the caller
// has to compare the count with the dims.
void flattenData(const QJsonValue &data, std::vector<float> &out)
{
    for (const QJsonValue &a : data.toArray())
        for (const QJsonValue &b : a.toArray())
            for (const QJsonValue &c : b.toArray())
                out.push_back(float(c.toDouble()));
}

// The second and third entry of a "dims" array. The first one is not kept, because the batch size
// comes from the number of files.
struct StyleDims
{
    int64_t d1 = 0;
    int64_t d2 = 0;
};

// Reads the dims of one member: [1, 50, 256] gives d1 = 50 and d2 = 256. A missing member turns
// into an empty array and fails the size test.
StyleDims readDims(const QJsonObject &root, const char *member)
{
    const QJsonArray dims = root.value(QLatin1String(member)).toObject().value(QLatin1String("dims")).toArray();
    if (dims.size() < 3)
        throw std::runtime_error(std::string("Invalid voice style dims: \"") + member
                                 + "\" needs at least three dimensions");
    StyleDims result;
    result.d1 = readInt32(dims.at(1));
    result.d2 = readInt32(dims.at(2));
    if (result.d1 <= 0 || result.d2 <= 0)
        throw std::runtime_error(std::string("Invalid voice style dims: \"") + member + "\" has a dimension below 1");
    return result;
}

} // namespace

// Reads tts.json from the model directory. Two values come from the "ae" object and two from
// "ttl"; a missing object leaves its values at 0, which the checks below reject.
TtsConfig loadTtsConfig(const QString &modelDir)
{
    const QString path = modelDir + QLatin1String("/tts.json");
    const QJsonDocument doc = parse(readWhole(path, "Failed to open config file: "), "Failed to parse config file: ");
    const QJsonObject root = doc.object();
    const QJsonObject ae = root.value(QLatin1String("ae")).toObject();
    const QJsonObject ttl = root.value(QLatin1String("ttl")).toObject();
    TtsConfig config;
    config.sampleRate = readInt32(ae.value(QLatin1String("sample_rate")));
    config.baseChunkSize = readInt32(ae.value(QLatin1String("base_chunk_size")));
    config.chunkCompressFactor = readInt32(ttl.value(QLatin1String("chunk_compress_factor")));
    config.latentDim = readInt32(ttl.value(QLatin1String("latent_dim")));
    // The pipeline divides by these and sizes its buffers with them.
    const struct
    {
        const char *name;
        int32_t value;
    } checks[] = {{"sample_rate", config.sampleRate},
                  {"base_chunk_size", config.baseChunkSize},
                  {"chunk_compress_factor", config.chunkCompressFactor},
                  {"latent_dim", config.latentDim}};
    // Names the first value that is zero or less, which includes those that were absent or not
    // integral in the file.
    for (const auto &check : checks) {
        if (check.value <= 0)
            throw std::runtime_error(std::string("Invalid config value: ") + check.name + " must be above 0 in "
                                     + path.toStdString());
    }
    // C = latentDim x chunkCompressFactor latent channels, chunkSize =
    // baseChunkSize x chunkCompressFactor samples: both must stay in 32 bits.
    if (int64_t(config.latentDim) * config.chunkCompressFactor > std::numeric_limits<int32_t>::max()
        || int64_t(config.baseChunkSize) * config.chunkCompressFactor > std::numeric_limits<int32_t>::max())
        throw std::runtime_error("Invalid config value: chunk sizes out of range in " + path.toStdString());
    return config;
}

// Builds the table that TextProcessor indexes by 16-bit code unit: entry 65 is the model's id for
// "A". The order of the array is thus its meaning, and each entry must yield exactly one element,
// even when it is unusable.
std::vector<int64_t> loadUnicodeIndexer(const QString &path)
{
    const QJsonDocument doc = parse(readWhole(path, "Failed to open file: "), "Failed to parse JSON file: ");
    const QJsonArray array = doc.array();
    std::vector<int64_t> table;
    table.reserve(size_t(array.size()));
    for (const QJsonValue &v : array) {
        // Entries that are not numbers read as 0, which keeps the following entries at their
        // positions.
        const double d = v.toDouble();
        // Truncation toward zero; values outside 64 bits (or not finite) are 0.
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
            table.push_back(0);
        else
            table.push_back(int64_t(d));
    }
    return table;
}

// Merges one or more voice files into a single batch, one row per file in the order of paths.
// infer pairs row i with text i, so that order matters to the caller.
Style loadVoiceStyle(const QStringList &paths, bool verbose)
{
    if (paths.isEmpty())
        throw std::runtime_error("No voice style files provided");
    // The first file is parsed here for the dims that hold for the batch, and once more in the
    // loop for its values.
    const QJsonObject first = parse(readWhole(paths.first(), "Failed to open voice style file: "),
                                    "Failed to parse voice style file: ")
                                  .object();
    const StyleDims ttl = readDims(first, "style_ttl");
    const StyleDims dp = readDims(first, "style_dp");
    const int64_t n = paths.size();
    // Both factors are positive 32-bit numbers, so their 64-bit product cannot overflow.
    const int64_t ttlSize = ttl.d1 * ttl.d2;
    const int64_t dpSize = dp.d1 * dp.d2;

    Style style;
    for (const QString &path : paths) {
        const QJsonObject root = parse(readWhole(path, "Failed to open voice style file: "),
                                       "Failed to parse voice style file: ")
                                     .object();
        // Counted before anything is sized by the announced dimensions.
        std::vector<float> ttlValues;
        std::vector<float> dpValues;
        flattenData(root.value(QLatin1String("style_ttl")).toObject().value(QLatin1String("data")), ttlValues);
        flattenData(root.value(QLatin1String("style_dp")).toObject().value(QLatin1String("data")), dpValues);
        // Files after the first are measured against the first one's dims, since the rows of one
        // tensor must be equally long. With dims of 50 and 256, a file has to bring 12800
        // "style_ttl" values.
        if (int64_t(ttlValues.size()) != ttlSize || int64_t(dpValues.size()) != dpSize)
            throw std::runtime_error("Invalid voice style data: the values do not match the dims in "
                                     + path.toStdString());
        style.ttlData.insert(style.ttlData.end(), ttlValues.begin(), ttlValues.end());
        style.dpData.insert(style.dpData.end(), dpValues.begin(), dpValues.end());
    }
    style.ttlShape = {n, ttl.d1, ttl.d2};
    style.dpShape = {n, dp.d1, dp.d2};
    if (verbose)
        std::cout << "Loaded " << n << " voice styles" << std::endl;
    return style;
}

// Writes a mono, 16-bit PCM WAV file, replacing an existing one. Samples are expected in -1 to 1
// and are clamped to that range.
void writeWavFile(const std::string &path, const std::vector<float> &samples, int32_t sampleRate)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("Failed to open file for writing: " + path);
    const uint64_t dataSize = uint64_t(samples.size()) * 2;
    // The RIFF size field holds 36 + dataSize in 32 bits, so the largest data size is 4294967295 -
    // 36 = 4294967259 bytes.
    if (dataSize > 4294967259ull)
        throw std::runtime_error("Audio data too large to write to WAV file");
    // WAV fields are little-endian. Writing the bytes by shifts gives that order whatever the byte
    // order of the machine.
    auto put32 = [&out](uint32_t v) {
        const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        out.write(b, 4);
    };
    auto put16 = [&out](uint16_t v) {
        const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
        out.write(b, 2);
    };
    out.write("RIFF", 4);
    // Counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // chunk header, then the samples.
    put32(uint32_t(36 + dataSize));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    // The body of the format chunk is 16 bytes long; the two values after it stand for PCM and one
    // channel.
    put32(16);
    put16(1);
    put16(1);
    put32(uint32_t(sampleRate));
    // 32-bit arithmetic, as a 32-bit field holds it (wrapping, not overflowing).
    put32(uint32_t(uint64_t(int64_t(sampleRate) * 16 / 8)));
    // Bytes per frame and bits per sample. They have to agree with the byte rate above: 44100 Hz
    // gives 88200 bytes a second.
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(uint32_t(dataSize));
    for (float s : samples) {
        if (!(s < 1.0f))
            s = 1.0f; // also NaN
        if (s < -1.0f)
            s = -1.0f;
        // The clamp has to come first, since converting a float outside the int16_t range is
        // undefined. The scale is symmetric and the cast truncates: 1 becomes 32767, -1 becomes
        // -32767 and 0.5 becomes 16383.
        put16(uint16_t(int16_t(s * 32767.0f)));
    }
    if (!out)
        throw std::runtime_error("Failed to open file for writing: " + path);
}

// Reduces a text to ASCII letters, digits, underscores and multi-byte UTF-8 sequences; any other
// byte turns into an underscore. maxChars counts characters, not bytes: "Hi, é!" becomes "Hi__é_",
// and with a limit of 3 it becomes "Hi_".
std::string sanitizeText(const std::string &text, int maxChars)
{
    std::string result;
    if (text.empty() || maxChars <= 0)
        return result;
    const size_t size = text.size();
    int chars = 0;
    for (size_t i = 0; i < size && chars < maxChars; ++chars) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
            result.push_back(char(c));
            ++i;
            continue;
        }
        // The lead byte tells the length of the sequence. 0 stays for ASCII punctuation and for a
        // continuation byte without a lead.
        size_t length = 0;
        if ((c & 0xE0) == 0xC0)
            length = 2;
        else if ((c & 0xF0) == 0xE0)
            length = 3;
        else if ((c & 0xF8) == 0xF0)
            length = 4;
        // A sequence is copied whole or not at all, so the character limit cannot cut through one.
        // A lead byte whose sequence would run past the end is replaced like punctuation.
        if (length && i + length <= size) {
            result.append(text, i, length);
            i += length;
        } else {
            result.push_back('_');
            ++i;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Text preparation
//
// The patterns of the preparation ("\n\s*\n+", "[.!?]\s+", "\s+" and the
// fixed ones) are matched by hand: libstdc++'s std::regex recurses once per
// repetition, so a long run of white space would exhaust the stack. The
// matches are those of the ECMAScript patterns.

namespace {

// Matches six ASCII characters regardless of the locale. Bytes of multi-byte UTF-8 characters are
// 0x80 or above and cannot match, so splitting at white space leaves those characters whole.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Replaces in one pass from left to right and does not search the inserted text again, so a
// replacement may contain the search string. Building a new string keeps the work linear for texts
// with many matches.
void replaceAll(std::string &text, const std::string &find, const std::string &with)
{
    // An empty search string would match at the same position forever.
    if (find.empty())
        return;
    size_t pos = text.find(find);
    if (pos == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (pos != std::string::npos) {
        out.append(text, from, pos - from);
        out.append(with);
        from = pos + find.size();
        pos = text.find(find, from);
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}

// Every run of two or more of c becomes one c.
void collapseRuns(std::string &text, char c)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == c && !out.empty() && out.back() == c && i > 0 && text[i - 1] == c)
            continue;
        out.push_back(text[i]);
    }
    text.swap(out);
}

bool endsWith(const std::string &text, const char *suffix)
{
    // The length test comes first because text.size() - n would wrap around for a text shorter
    // than the suffix.
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Paragraph separators: from the first line feed of a white-space run to the
// last line feed of that run, when the run holds a second line feed after
// the first (the greedy match of "\n\s*\n+").
std::vector<std::string> splitParagraphs(const std::string &text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    size_t i = 0;
    const size_t size = text.size();
    while (i < size) {
        if (!isSpace(text[i])) {
            ++i;
            continue;
        }
        size_t runEnd = i;
        while (runEnd < size && isSpace(text[runEnd]))
            ++runEnd;
        size_t firstFeed = std::string::npos;
        size_t lastFeed = std::string::npos;
        for (size_t k = i; k < runEnd; ++k) {
            if (text[k] == '\n') {
                if (firstFeed == std::string::npos)
                    firstFeed = k;
                else
                    lastFeed = k;
            }
        }
        // In "a \n \n b" the feeds are at 2 and 4: the piece is "a " and the next one starts at 5
        // as " b". The spaces that remain are trimmed by chunkText. A run with a single feed does
        // not split.
        if (lastFeed != std::string::npos) {
            pieces.push_back(text.substr(start, firstFeed - start));
            start = lastFeed + 1;
        }
        i = runEnd;
    }
    // The rest is added even when it is empty, so the result has at least one piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// Sentences at "[.!?]\s+": each kept piece with the match after it.
std::vector<std::string> splitSentences(const std::string &paragraph)
{
    std::vector<std::string> sentences;
    size_t start = 0;
    const size_t size = paragraph.size();
    size_t i = 0;
    while (i < size) {
        const char c = paragraph[i];
        // White space must follow the mark, so "3.14" stays together and a mark at the very end
        // does not split. "Hi. Ok? Yes." gives "Hi. ", "Ok? " and "Yes.".
        if ((c == '.' || c == '!' || c == '?') && i + 1 < size && isSpace(paragraph[i + 1])) {
            size_t end = i + 1;
            while (end < size && isSpace(paragraph[end]))
                ++end;
            // A mark that stands alone at the start of a piece is dropped with its white space:
            // "Hi. ! Yes" gives "Hi. " and "Yes".
            if (i > start)
                sentences.push_back(paragraph.substr(start, end - start));
            start = end;
            i = end;
            continue;
        }
        ++i;
    }
    if (start < size)
        sentences.push_back(paragraph.substr(start));
    return sentences;
}

} // namespace

// Strips the characters isSpace knows from both ends; a text made up of them alone becomes empty.
std::string trimWhitespace(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Packs whole sentences greedily into chunks of up to limit bytes. Size is measured in UTF-8
// bytes, so a Hangul syllable counts as three. A chunk does not cross a paragraph, and a single
// sentence above the limit becomes a chunk of its own without being cut.
std::vector<std::string> chunkText(const std::string &text, int limit)
{
    std::vector<std::string> chunks;
    for (const std::string &rawParagraph : splitParagraphs(text)) {
        const std::string paragraph = trimWhitespace(rawParagraph);
        if (paragraph.empty())
            continue;
        std::string current;
        for (const std::string &sentence : splitSentences(paragraph)) {
            // The 1 is for the joining space. With a limit of 300 and 200 bytes collected, a
            // sentence of 99 still fits (200 + 99 + 1 = 300), while one of 100 starts the next
            // chunk. The sum is 64-bit so that long texts cannot overflow it.
            if (int64_t(current.size()) + int64_t(sentence.size()) + 1 > int64_t(limit)) {
                if (!current.empty())
                    chunks.push_back(trimWhitespace(current));
                current = sentence;
            } else {
                // The sentences still carry the white space that followed them, so this can make a
                // double space; preprocessText reduces it to one.
                if (!current.empty())
                    current.push_back(' ');
                current += sentence;
            }
        }
        if (!current.empty())
            chunks.push_back(trimWhitespace(current));
    }
    // Blank text yields one empty chunk. The loops in call and callStreaming therefore run at
    // least once, and a streaming caller still gets its final callback.
    if (chunks.empty())
        chunks.push_back(trimWhitespace(text));
    return chunks;
}

// Normalises a chunk for the model and wraps it in language tags: "Hi , all" with "en" becomes
// "<en>Hi, all.</en>". The steps build on one another: characters are unified first, then removed
// or spelled out, and white space is reduced after the steps that leave extra spaces behind.
std::string preprocessText(const std::string &input, const std::string &lang)
{
    std::string text = input;
    static const std::pair<const char *, const char *> replacements[] = {
        {"\u2013", "-"}, {"\u2011", "-"}, {"\u2014", "-"}, {"_", " "},      {"\u201C", "\""}, {"\u201D", "\""},
        {"\u2018", "'"}, {"\u2019", "'"}, {"\u00B4", "'"}, {"`", "'"},      {"[", " "},       {"]", " "},
        {"|", " "},      {"/", " "},      {"#", " "},      {"\u2192", " "}, {"\u2190", " "},
    };
    for (const auto &[find, with] : replacements)
        replaceAll(text, find, with);

    // Characters U+1F000 to U+1FFFF (F0 9F [80-BF] [80-BF]).
    {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const auto b = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
            // The index test covers all four bytes before they are read, so a sequence cut off at
            // the end of the text is copied unchanged.
            if (i + 3 < text.size() && b(i) == 0xF0 && b(i + 1) == 0x9F && b(i + 2) >= 0x80 && b(i + 2) <= 0xBF
                && b(i + 3) >= 0x80 && b(i + 3) <= 0xBF) {
                // The loop's own increment adds the fourth byte.
                i += 3;
                continue;
            }
            out.push_back(text[i]);
        }
        text.swap(out);
    }

    for (const char *symbol : {"\u2665", "\u2606", "\u2661", "\u00A9", "\\"})
        replaceAll(text, symbol, "");
    replaceAll(text, "@", " at ");
    // The replacement ends in a space and the text usually has one after the comma as well; the
    // white-space step below merges the two.
    replaceAll(text, "e.g.,", "for example, ");
    replaceAll(text, "i.e.,", "that is, ");
    for (const char *mark : {",", ".", "!", "?", ";", ":", "'"})
        replaceAll(text, std::string(" ") + mark, mark);
    // Runs after the typographic quotes have been made straight, so a curly quote next to a
    // straight one counts as a run too.
    collapseRuns(text, '"');
    collapseRuns(text, '\'');
    collapseRuns(text, '`');

    // "\s+" to one space, then trim.
    {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (isSpace(text[i])) {
                // out is tested for being empty before text[i - 1] is read, and a non-empty out
                // means that i is above 0. Tabs and line feeds also come out as a space.
                if (out.empty() || out.back() != ' ' || !isSpace(text[i - 1]))
                    out.push_back(' ');
                continue;
            }
            out.push_back(text[i]);
        }
        text = trimWhitespace(out);
    }

    // Adds a full stop unless the text already ends in a mark or a closing character: "Hello"
    // becomes "Hello.", while "(see)" stays. Empty text gets none, so only the tags are left.
    if (!text.empty()) {
        static const char noStopAfter[] = ".!\"'),:;>?]}";
        const char last = text.back();
        // The 1 is subtracted to leave the terminating null of the literal out of the search.
        const bool endsInMark = std::char_traits<char>::find(noStopAfter, sizeof noStopAfter - 1, last) != nullptr;
        static const char *const closers[] = {"\u2026", "\u3002", "\u300D", "\u300F", "\u3011", "\u3009", "\u300B",
                                              "\u203A", "\u00BB", "\u201C", "\u201D", "\u2018", "\u2019"};
        // The closers take two or three bytes in UTF-8, so they are compared as suffixes and not
        // by the last char.
        bool endsInCloser = false;
        if (text.size() >= 3) {
            for (const char *closer : closers)
                endsInCloser = endsInCloser || endsWith(text, closer);
        }
        if (!endsInMark && !endsInCloser)
            text.push_back('.');
    }
    return "<" + lang + ">" + text + "</" + lang + ">";
}

// Appends one code point in decomposed form, as the indexer table is addressed by 16-bit units.
// Hangul syllables are split by arithmetic, others through decompositionTable, and what is in
// neither goes in as a single unit.
void appendDecomposedCodeUnits(char32_t codePoint, std::vector<uint16_t> &units)
{
    if (codePoint >= 0xAC00 && codePoint <= 0xD7A3) {
        // Unicode orders the syllables by initial, vowel and final, with 21 x 28 = 588 to each
        // initial. U+D55C gives s = 10588: initial 18 (U+1112), vowel 0 (U+1161) and final 4
        // (U+11AB).
        const uint32_t s = codePoint - 0xAC00;
        units.push_back(uint16_t(0x1100 + s / 588));
        units.push_back(uint16_t(0x1161 + (s % 588) / 28));
        // Remainder 0 means a syllable without a final consonant: U+AC00 gives just U+1100 and
        // U+1161.
        if (s % 28 != 0)
            units.push_back(uint16_t(0x11A7 + s % 28));
        return;
    }
    const auto it = decompositionTable.constFind(codePoint);
    if (it != decompositionTable.cend()) {
        for (QChar unit : it.value())
            units.push_back(unit.unicode());
        return;
    }
    units.push_back(uint16_t(codePoint & 0xFFFF));
}

// Decodes UTF-8 by hand and appends the decomposed units. The number of units can differ from the
// number of characters, so lengths for the model must be taken from this result.
std::vector<uint16_t> textToCodeUnits(const std::string &text)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    const size_t size = text.size();
    const auto byte = [&text](size_t k) { return uint32_t(static_cast<unsigned char>(text[k])); };
    size_t i = 0;
    while (i < size) {
        const uint32_t c = byte(i);
        if (c < 0x80) {
            appendDecomposedCodeUnits(c, units);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < size) {
            // The lead byte gives the upper bits and a continuation byte six more: C3 A9 is (3 <<
            // 6) | 0x29 = U+00E9.
            appendDecomposedCodeUnits(((c & 0x1F) << 6) | (byte(i + 1) & 0x3F), units);
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < size) {
            appendDecomposedCodeUnits(((c & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F), units);
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < size) {
            appendDecomposedCodeUnits(((c & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6)
                                          | (byte(i + 3) & 0x3F),
                                      units);
            i += 4;
        } else {
            // A stray continuation byte or a sequence cut off at the end is skipped one byte at a
            // time, so decoding picks up again at the next lead byte.
            i += 1;
        }
    }
    return units;
}

// Builds a row-major mask, one row per length, with 1 for real positions and 0 for padding. A
// maxLength of -1 takes the longest length: {2, 3} gives 1 1 0 and 1 1 1.
std::vector<float> lengthToMask(const std::vector<int64_t> &lengths, int64_t maxLength)
{
    if (maxLength == -1) {
        maxLength = 0;
        for (int64_t n : lengths)
            maxLength = std::max(maxLength, n);
    }
    maxLength = std::max<int64_t>(maxLength, 0);
    std::vector<float> mask(lengths.size() * size_t(maxLength), 0.0f);
    for (size_t row = 0; row < lengths.size(); ++row) {
        // The clamp keeps the fill inside its own row when a length is negative or above
        // maxLength.
        const int64_t n = std::clamp<int64_t>(lengths[row], 0, maxLength);
        std::fill_n(mask.begin() + ptrdiff_t(row * size_t(maxLength)), n, 1.0f);
    }
    return mask;
}

TextProcessor::TextProcessor(const QString &indexerPath)
    : m_indexer(loadUnicodeIndexer(indexerPath))
{
}

TextProcessor::TextProcessor(std::vector<int64_t> indexer)
    : m_indexer(std::move(indexer))
{
}

// Turns a batch of texts into ids and a mask. Rows are as long as the longest text and padded with
// 0; since 0 is also the id of unmapped units, the mask is what tells padding apart. An empty
// batch gives a default result.
TextProcessor::Result TextProcessor::process(const std::vector<std::string> &texts,
                                             const std::vector<std::string> &langs) const
{
    Result result;
    if (texts.empty())
        return result;
    if (langs.size() < texts.size())
        throw std::runtime_error("Each text needs a language");
    std::vector<std::vector<uint16_t>> units;
    std::vector<int64_t> lengths;
    units.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // Lengths are counted after preparation, so the language tags and an added full stop are
        // part of them.
        units.push_back(textToCodeUnits(preprocessText(texts[i], langs[i])));
        lengths.push_back(int64_t(units.back().size()));
    }
    // The early return for no texts guarantees an element to dereference here.
    const int64_t length = *std::max_element(lengths.begin(), lengths.end());
    result.batch = int64_t(texts.size());
    result.length = length;
    result.ids.assign(texts.size() * size_t(length), 0);
    for (size_t i = 0; i < units.size(); ++i) {
        for (size_t j = 0; j < units[i].size(); ++j) {
            const uint16_t unit = units[i][j];
            // A unit beyond the end of the table keeps the 0 from the assignment above and still
            // takes up its position.
            if (unit < m_indexer.size())
                result.ids[i * size_t(length) + j] = m_indexer[unit];
        }
    }
    result.mask = lengthToMask(lengths);
    return result;
}

std::unique_ptr<TextProcessor> loadTextProcessor(const QString &folder)
{
    return std::make_unique<TextProcessor>(QStringLiteral("%1/unicode_indexer.json").arg(folder));
}

// ---------------------------------------------------------------------------
// Inference

namespace {

Ort::Session createOnnxSession(const Ort::Env &env, const QString &path, const Ort::SessionOptions &options)
{
    // ORTCHAR_T is char on this platform: the path goes in as UTF-8.
    const QByteArray utf8 = path.toUtf8();
    return Ort::Session(env, utf8.constData(), options);
}

// One output as floats, after checking its type.
struct Output
{
    std::vector<int64_t> shape;
    size_t count = 0;
    const float *data = nullptr;
};

// Type and kind are checked first because the rest of the pipeline reads the bytes as float. With
// no elements, data is null and count 0, which makes copying an empty range harmless.
Output readOutput(Ort::Value &value, const char *name)
{
    if (!value.IsTensor())
        throw std::runtime_error(std::string("Model output \"") + name + "\" is not a tensor");
    const Ort::TensorTypeAndShapeInfo info = value.GetTensorTypeAndShapeInfo();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        throw std::runtime_error(std::string("Model output \"") + name + "\" is not float32");
    Output out;
    out.shape = info.GetShape();
    out.count = info.GetElementCount();
    out.data = out.count ? value.GetTensorData<float>() : nullptr;
    return out;
}

// Wraps the vector's memory without copying it. The vector must outlive the run and must not be
// resized while the tensor exists.
Ort::Value floatTensor(const Ort::MemoryInfo &memoryInfo, std::vector<float> &data, const std::vector<int64_t> &shape)
{
    return Ort::Value::CreateTensor<float>(memoryInfo, data.data(), data.size(), shape.data(), shape.size());
}

Ort::Value floatTensor(const Ort::MemoryInfo &memoryInfo, const std::vector<float> &data,
                       const std::vector<int64_t> &shape)
{
    // The runtime only reads inputs.
    return Ort::Value::CreateTensor<float>(memoryInfo, const_cast<float *>(data.data()), data.size(), shape.data(),
                                           shape.size());
}

// Runs a session for a single named output. names and inputs are matched by position, so both
// lists need the same order and length.
std::vector<Ort::Value> run(Ort::Session &session, const std::vector<const char *> &names,
                            std::vector<Ort::Value> &inputs, const char *output)
{
    return session.Run(Ort::RunOptions{nullptr}, names.data(), inputs.data(), inputs.size(), &output, 1);
}

// The style tensors are built straight over these vectors with these shapes, so a product that
// differs from the number of values has to be stopped before a session sees them.
void checkStyle(const Style &style)
{
    if (style.ttlShape.size() != 3 || style.dpShape.size() != 3)
        throw std::runtime_error("Invalid voice style shape");
    const auto product = [](const std::vector<int64_t> &shape) {
        int64_t p = 1;
        for (int64_t d : shape) {
            if (d < 0)
                return int64_t(-1);
            p *= d;
        }
        return p;
    };
    if (product(style.ttlShape) != int64_t(style.ttlData.size())
        || product(style.dpShape) != int64_t(style.dpData.size()))
        throw std::runtime_error("Invalid voice style: the data do not match the shape");
}

// No chunk of text can ask for more audio than this; a duration above it
// would only size buffers beyond memory.
constexpr double maxChunkSeconds = 600.0;

} // namespace

// Loads everything up front and throws on the first failure, so an existing object is ready to
// use. The log lines mark progress and show which model file was being loaded when one fails.
TextToSpeech::TextToSpeech(const Ort::Env &env, const QString &modelDir, const Ort::SessionOptions &sessionOptions)
{
    m_textProcessor = std::make_unique<TextProcessor>(modelDir + QLatin1String("/unicode_indexer.json"));
    qCDebug(lcSupertonic) << "Loaded text processor";
    m_durationPredictor = createOnnxSession(env, modelDir + QLatin1String("/duration_predictor.onnx"), sessionOptions);
    qCDebug(lcSupertonic) << "Loaded duration predictor ONNX model";
    m_textEncoder = createOnnxSession(env, modelDir + QLatin1String("/text_encoder.onnx"), sessionOptions);
    qCDebug(lcSupertonic) << "Loaded text encoder ONNX model";
    m_vectorEstimator = createOnnxSession(env, modelDir + QLatin1String("/vector_estimator.onnx"), sessionOptions);
    qCDebug(lcSupertonic) << "Loaded vector estimator ONNX model";
    m_vocoder = createOnnxSession(env, modelDir + QLatin1String("/vocoder.onnx"), sessionOptions);
    qCDebug(lcSupertonic) << "Loaded vocoder ONNX model";
    m_config = loadTtsConfig(modelDir);
}

std::unique_ptr<TextToSpeech> loadTextToSpeech(const Ort::Env &env, const QString &modelDir,
                                               const Ort::SessionOptions &sessionOptions)
{
    return std::make_unique<TextToSpeech>(env, modelDir, sessionOptions);
}

// The limit for chunkText, in bytes and compared by exact language code: "ko" and "ja" get shorter
// chunks than the rest.
int TextToSpeech::chunkLimit(const std::string &lang)
{
    return (lang == "ko" || lang == "ja") ? 120 : 300;
}

namespace {

// Samples that a duration asks for, at the given rate; 0 for a duration
// that is not a number or not above 0.
uint64_t samplesForDuration(int32_t sampleRate, float duration)
{
    const float samples = float(sampleRate) * duration;
    // Checked before the cast, because converting NaN, infinity or a value of -1 or below to an
    // unsigned integer is undefined.
    if (!std::isfinite(samples) || samples <= 0.0f)
        return 0;
    return uint64_t(samples);
}

} // namespace

// Synthesizes chunk by chunk and delivers each one before the next is computed. The callback runs
// on the calling thread, and its pointer is valid only during the call, as the samples belong to
// this loop. The flag is true for the final chunk alone; if infer throws on the way, that callback
// does not come.
void TextToSpeech::callStreaming(const Ort::MemoryInfo &memoryInfo, const std::string &text, const std::string &lang,
                                 const std::shared_ptr<Style> &style, int32_t totalStep, float speed,
                                 float silenceDuration, StreamingCallback callback)
{
    if (!style || style->ttlShape.empty() || style->ttlShape[0] != 1)
        throw std::runtime_error("callStreaming only supports single style");
    const std::vector<std::string> chunks = chunkText(text, chunkLimit(lang));
    const float silence = float(m_config.sampleRate) * silenceDuration;
    // The upper bound keeps the cast within 32 bits; an unusable pause counts as none. At 44100
    // Hz, 0.5 s gives 22050 samples.
    const int32_t silenceLength = std::isfinite(silence) && silence > 0.0f && silence < 2.0e9f ? int32_t(silence) : 0;
    const std::vector<float> zeros(size_t(std::max(silenceLength, 0)), 0.0f);
    for (size_t i = 0; i < chunks.size(); ++i) {
        const bool last = i + 1 == chunks.size();
        const SynthesisResult r = infer(memoryInfo, {chunks[i]}, {lang}, *style, totalStep, speed);
        // The latent is rounded up to whole frames, so the audio can run past the predicted
        // duration and is cut there. The minimum also covers a model that returns less than
        // predicted.
        const uint64_t n = std::min<uint64_t>(r.wav.size(), samplesForDuration(m_config.sampleRate, r.duration[0]));
        callback(r.wav.data(), size_t(n), last);
        if (!last && silenceLength > 0)
            callback(zeros.data(), size_t(silenceLength), false);
    }
}

// Works like callStreaming but joins the chunks, with silence between them, into one result whose
// duration is a single sum in seconds.
SynthesisResult TextToSpeech::call(const Ort::MemoryInfo &memoryInfo, const std::string &text,
                                   const std::string &lang, const std::shared_ptr<Style> &style, int32_t totalStep,
                                   float speed, float silenceDuration)
{
    if (!style || style->ttlShape.empty() || style->ttlShape[0] != 1)
        throw std::runtime_error("Single speaker text to speech only supports single style");
    const std::vector<std::string> chunks = chunkText(text, chunkLimit(lang));
    const float silence = float(m_config.sampleRate) * silenceDuration;
    const int32_t silenceLength = std::isfinite(silence) && silence > 0.0f && silence < 2.0e9f ? int32_t(silence) : 0;
    SynthesisResult total;
    float duration = 0.0f;
    for (const std::string &chunk : chunks) {
        const SynthesisResult r = infer(memoryInfo, {chunk}, {lang}, *style, totalStep, speed);
        const uint64_t n = std::min<uint64_t>(r.wav.size(), samplesForDuration(m_config.sampleRate, r.duration[0]));
        // Until a chunk has produced samples, the result starts afresh with the current one, so no
        // silence is put in front and the duration is taken over, not added.
        if (total.wav.empty()) {
            total.wav.assign(r.wav.begin(), r.wav.begin() + ptrdiff_t(n));
            duration = r.duration[0];
        } else {
            total.wav.insert(total.wav.end(), size_t(silenceLength), 0.0f);
            total.wav.insert(total.wav.end(), r.wav.begin(), r.wav.begin() + ptrdiff_t(n));
            // Chunks of 1.5 s and 2 s with a pause of 0.5 s add up to 4 s.
            duration += silenceDuration + r.duration[0];
        }
    }
    total.duration = {duration};
    return total;
}

SynthesisResult TextToSpeech::infer(const Ort::MemoryInfo &memoryInfo, const std::vector<std::string> &texts,
                                    const std::vector<std::string> &langs, std::shared_ptr<Style> style,
                                    int32_t totalStep, float speed)
{
    if (!style)
        throw std::runtime_error("Number of texts must match number of style vectors");
    return infer(memoryInfo, texts, langs, *style, totalStep, speed);
}

// Runs the whole pipeline for a batch with one style row per text. wav holds the output of the
// batch as one flat vector, while duration has an entry per text. Samples are not cut to the
// duration here; call and callStreaming do that.
SynthesisResult TextToSpeech::infer(const Ort::MemoryInfo &memoryInfo, const std::vector<std::string> &texts,
                                    const std::vector<std::string> &langs, const Style &style, int32_t totalStep,
                                    float speed)
{
    const int32_t batch = int32_t(texts.size());
    if (style.ttlShape.empty() || batch != style.ttlShape[0])
        throw std::runtime_error("Number of texts must match number of style vectors");
    checkStyle(style);
    if (batch == 0)
        return {};

    // Has to live until the last run, because the input tensors of several stages point into its
    // ids and mask.
    TextProcessor::Result processed = m_textProcessor->process(texts, langs);
    const std::vector<int64_t> idsShape{processed.batch, processed.length};
    const std::vector<int64_t> maskShape{processed.batch, 1, processed.length};

    // Duration.
    std::vector<float> durations;
    {
        std::vector<Ort::Value> inputs;
        inputs.push_back(Ort::Value::CreateTensor<int64_t>(memoryInfo, processed.ids.data(), processed.ids.size(),
                                                           idsShape.data(), idsShape.size()));
        inputs.push_back(floatTensor(memoryInfo, style.dpData, style.dpShape));
        inputs.push_back(floatTensor(memoryInfo, processed.mask, maskShape));
        std::vector<Ort::Value> outputs =
            run(m_durationPredictor, {"text_ids", "style_dp", "text_mask"}, inputs, "duration");
        const Output out = readOutput(outputs.at(0), "duration");
        // Makes sure there are batch values to read before the pointer range is copied.
        if (out.count < size_t(batch))
            throw std::runtime_error("Model output \"duration\" holds fewer values than texts");
        durations.assign(out.data, out.data + batch);
        // A higher speed shortens the audio: 3 s at speed 1.5 becomes 2 s, and the latent gets
        // fewer frames accordingly. A speed of 0 gives infinity or NaN, which sampleNoisyLatent
        // rejects.
        for (float &d : durations)
            d /= speed;
    }

    // Text embedding.
    std::vector<float> textEmb;
    // The embedding and its shape are copied out since they outlive the output tensors: the
    // estimator reads them again in every step.
    std::vector<int64_t> textEmbShape;
    {
        std::vector<Ort::Value> inputs;
        inputs.push_back(Ort::Value::CreateTensor<int64_t>(memoryInfo, processed.ids.data(), processed.ids.size(),
                                                           idsShape.data(), idsShape.size()));
        inputs.push_back(floatTensor(memoryInfo, style.ttlData, style.ttlShape));
        inputs.push_back(floatTensor(memoryInfo, processed.mask, maskShape));
        std::vector<Ort::Value> outputs =
            run(m_textEncoder, {"text_ids", "style_ttl", "text_mask"}, inputs, "text_emb");
        const Output out = readOutput(outputs.at(0), "text_emb");
        textEmb.assign(out.data, out.data + out.count);
        textEmbShape = out.shape;
    }

    NoisyLatent noisy = sampleNoisyLatent(durations);
    // Step numbers go in as floats, one per text in the batch.
    std::vector<float> totalSteps(static_cast<size_t>(batch), static_cast<float>(totalStep));
    const std::vector<int64_t> stepShape{batch};
    std::vector<float> currentStep(size_t(batch), 0.0f);
    const std::vector<const char *> estimatorInputs{"noisy_latent", "text_emb",    "style_ttl",   "text_mask",
                                                    "latent_mask",  "total_step", "current_step"};
    // Each round feeds the previous output back in as the noisy latent, with current_step running
    // from 0 to totalStep - 1. The tensors are rebuilt every time, but the embedding, style and
    // masks behind them stay the same.
    for (int32_t step = 0; step < totalStep; ++step) {
        std::fill(currentStep.begin(), currentStep.end(), float(step));
        std::vector<Ort::Value> inputs;
        inputs.push_back(floatTensor(memoryInfo, noisy.latent, noisy.latentShape));
        inputs.push_back(floatTensor(memoryInfo, textEmb, textEmbShape));
        inputs.push_back(floatTensor(memoryInfo, style.ttlData, style.ttlShape));
        inputs.push_back(floatTensor(memoryInfo, processed.mask, maskShape));
        inputs.push_back(floatTensor(memoryInfo, noisy.mask, noisy.maskShape));
        inputs.push_back(floatTensor(memoryInfo, totalSteps, stepShape));
        inputs.push_back(floatTensor(memoryInfo, currentStep, stepShape));
        std::vector<Ort::Value> outputs = run(m_vectorEstimator, estimatorInputs, inputs, "denoised_latent");
        const Output out = readOutput(outputs.at(0), "denoised_latent");
        // The latent keeps its size and shape through all rounds, so the mask continues to fit; an
        // output that is too short would be read past its end.
        if (out.count < noisy.latent.size())
            throw std::runtime_error("Model output \"denoised_latent\" holds fewer values than the latent");
        std::copy_n(out.data, noisy.latent.size(), noisy.latent.begin());
    }

    SynthesisResult result;
    {
        std::vector<Ort::Value> inputs;
        inputs.push_back(floatTensor(memoryInfo, noisy.latent, noisy.latentShape));
        std::vector<Ort::Value> outputs = run(m_vocoder, {"latent"}, inputs, "wav_tts");
        const Output out = readOutput(outputs.at(0), "wav_tts");
        result.wav.assign(out.data, out.data + out.count);
    }
    // These are the durations after division by speed, in seconds, which is what the callers cut
    // the samples by.
    result.duration = std::move(durations);
    return result;
}

// Draws the random latent that the estimator refines, sized by the longest duration in the batch,
// together with a mask of the frames that belong to each text.
TextToSpeech::NoisyLatent TextToSpeech::sampleNoisyLatent(const std::vector<float> &durations) const
{
    const int64_t chunkSize = int64_t(m_config.baseChunkSize) * m_config.chunkCompressFactor;
    const int64_t channels = int64_t(m_config.latentDim) * m_config.chunkCompressFactor;
    if (chunkSize <= 0 || channels <= 0)
        throw std::runtime_error("Invalid config value: chunk sizes must be above 0");
    std::vector<int64_t> lengths;
    lengths.reserve(durations.size());
    for (float d : durations) {
        const double seconds = double(d);
        // Stops NaN, infinity and excessive durations before the conversion to an integer and
        // before they size a buffer.
        if (!std::isfinite(seconds) || seconds > maxChunkSeconds)
            throw std::runtime_error("Model output \"duration\" is out of range");
        const int64_t wavLength = seconds > 0 ? int64_t(float(m_config.sampleRate) * d) : 0;
        // Rounds up to whole frames. With a base chunk of 512, a factor of 6 and 44100 Hz, a frame
        // covers 3072 samples, so 1 s needs (44100 + 3071) / 3072 = 15 frames. A duration of zero
        // or less needs none.
        lengths.push_back((wavLength + chunkSize - 1) / chunkSize);
    }
    int64_t frames = 0;
    for (int64_t n : lengths)
        frames = std::max(frames, n);
    const int64_t batch = int64_t(durations.size());
    // Limits the whole batch to 2^31 values before anything is allocated, since many texts or
    // channels can add up even when each duration is acceptable.
    if (channels * frames * std::max<int64_t>(batch, 1) > (int64_t(1) << 31))
        throw std::runtime_error("Model output \"duration\" is out of range");

    NoisyLatent noisy;
    // The width is passed explicitly so that the mask rows are exactly as long as the latent's
    // frame axis, which the index below depends on.
    noisy.mask = lengthToMask(lengths, frames);
    noisy.maskShape = {batch, 1, frames};
    noisy.latentShape = {batch, channels, frames};
    noisy.latent.resize(size_t(batch * channels * frames));
    // A new seed on every call, so the same text does not give identical samples twice.
    std::random_device device;
    std::mt19937 generator(device());
    std::normal_distribution<float> normal(0.0f, 1.0f);
    size_t k = 0;
    // The loops follow latentShape, with frames innermost, so k runs through the buffer in order.
    // The mask has one row per text, shared by its channels, and sets the noise in padding frames
    // to 0.
    for (int64_t b = 0; b < batch; ++b)
        for (int64_t c = 0; c < channels; ++c)
            for (int64_t t = 0; t < frames; ++t)
                noisy.latent[k++] = normal(generator) * noisy.mask[size_t(b * frames + t)];
    return noisy;
}
