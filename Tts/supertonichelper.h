#pragma once

// The local neural voice's inference pipeline: the model files it reads
// (configuration, token table, voice styles), the preparation of text into
// token ids, and the four ONNX Runtime sessions that turn those ids into
// samples. Everything here reports failure by throwing std::runtime_error
// (ONNX Runtime's own errors arrive as Ort::Exception, also a
// std::exception); the job thread catches them at the job boundary.

#include <QtCore/qstring.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>

// ONNX Runtime is loaded on first use, not linked: a missing library or one
// too old for our API version is an error that the caller reports, not a
// failure to start the program.
namespace OnnxRuntime {
// Loads the library (once per process) and installs its API table for the
// C++ API. Answers an empty string when the table is ready, else the
// reason. Safe to call from any thread; later calls answer the first result.
QString ensureLoaded();
// Where to look for the library; must be called before the first
// ensureLoaded(). Empty: beside the program, then the loader's search path.
void setLibraryPath(const QString &path);
} // namespace OnnxRuntime

// Model constants from "tts.json".
struct TtsConfig
{
    int32_t sampleRate = 0;
    int32_t baseChunkSize = 0;
    int32_t chunkCompressFactor = 0;
    int32_t latentDim = 0;
};

// One loaded voice style: every file's "style_ttl" and "style_dp" values,
// row-major, with their shapes {files, dims[1], dims[2]}.
struct Style
{
    std::vector<float> ttlData;
    std::vector<float> dpData;
    std::vector<int64_t> ttlShape;
    std::vector<int64_t> dpShape;
};

TtsConfig loadTtsConfig(const QString &modelDir);
std::vector<int64_t> loadUnicodeIndexer(const QString &path);
Style loadVoiceStyle(const QStringList &paths, bool verbose);
void writeWavFile(const std::string &path, const std::vector<float> &samples, int32_t sampleRate);
std::string sanitizeText(const std::string &text, int maxChars);

// Text preparation.
std::string trimWhitespace(const std::string &text);
std::vector<std::string> chunkText(const std::string &text, int limit);
std::string preprocessText(const std::string &text, const std::string &lang);
void appendDecomposedCodeUnits(char32_t codePoint, std::vector<uint16_t> &units);
std::vector<uint16_t> textToCodeUnits(const std::string &text);
std::vector<float> lengthToMask(const std::vector<int64_t> &lengths, int64_t maxLength = -1);

class TextProcessor
{
public:
    struct Result
    {
        std::vector<int64_t> ids; // B rows of L ids, row-major, padded with 0
        std::vector<float> mask;  // B x 1 x L
        int64_t batch = 0;
        int64_t length = 0;
    };

    explicit TextProcessor(const QString &indexerPath);
    explicit TextProcessor(std::vector<int64_t> indexer);

    Result process(const std::vector<std::string> &texts, const std::vector<std::string> &langs) const;
    std::vector<float> textMask(const std::vector<int64_t> &lengths) const { return lengthToMask(lengths); }
    const std::vector<int64_t> &indexer() const { return m_indexer; }

private:
    std::vector<int64_t> m_indexer;
};

std::unique_ptr<TextProcessor> loadTextProcessor(const QString &folder);

// Receives each chunk's samples and the silences between chunks; the
// samples are valid only during the call.
using StreamingCallback = std::function<void(const float *samples, size_t count, bool isLast)>;

struct SynthesisResult
{
    std::vector<float> wav;
    std::vector<float> duration; // seconds per text, already divided by the speed
};

class TextToSpeech
{
public:
    // The environment must outlive the object. OnnxRuntime::ensureLoaded()
    // must have succeeded first.
    TextToSpeech(const Ort::Env &env, const QString &modelDir, const Ort::SessionOptions &sessionOptions);
    TextToSpeech(const TextToSpeech &) = delete;
    TextToSpeech &operator=(const TextToSpeech &) = delete;

    int32_t sampleRate() const { return m_config.sampleRate; }
    const TtsConfig &config() const { return m_config; }

    void callStreaming(const Ort::MemoryInfo &memoryInfo, const std::string &text, const std::string &lang,
                       const std::shared_ptr<Style> &style, int32_t totalStep, float speed, float silenceDuration,
                       StreamingCallback callback);
    SynthesisResult call(const Ort::MemoryInfo &memoryInfo, const std::string &text, const std::string &lang,
                         const std::shared_ptr<Style> &style, int32_t totalStep, float speed, float silenceDuration);
    SynthesisResult infer(const Ort::MemoryInfo &memoryInfo, const std::vector<std::string> &texts,
                          const std::vector<std::string> &langs, const Style &style, int32_t totalStep, float speed);
    SynthesisResult infer(const Ort::MemoryInfo &memoryInfo, const std::vector<std::string> &texts,
                          const std::vector<std::string> &langs, std::shared_ptr<Style> style, int32_t totalStep,
                          float speed);

    struct NoisyLatent
    {
        std::vector<float> latent;
        std::vector<float> mask;
        std::vector<int64_t> latentShape; // {B, C, T}
        std::vector<int64_t> maskShape;   // {B, 1, T}
    };
    NoisyLatent sampleNoisyLatent(const std::vector<float> &durations) const;

    // The chunk limit in bytes for a language code.
    static int chunkLimit(const std::string &lang);

private:
    std::unique_ptr<TextProcessor> m_textProcessor;
    Ort::Session m_durationPredictor{nullptr};
    Ort::Session m_textEncoder{nullptr};
    Ort::Session m_vectorEstimator{nullptr};
    Ort::Session m_vocoder{nullptr};
    TtsConfig m_config;
};

std::unique_ptr<TextToSpeech> loadTextToSpeech(const Ort::Env &env, const QString &modelDir,
                                               const Ort::SessionOptions &sessionOptions);
