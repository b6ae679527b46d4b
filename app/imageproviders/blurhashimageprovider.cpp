/*
 * Turns an image id into a small blurred picture off the requesting thread. A request creates a
 * response, which starts a runnable on the provider's pool; the runnable decodes the id and
 * signals either an image or an error message back. The response stores what it receives before
 * emitting finished, because the engine reads the texture or the error text only after that.
 * Decoding checks the hash length first, then sums cosines in linear light on a reduced grid and
 * stretches the result.
 */
#include "blurhashimageprovider.h"

#include "base83digits.h"

#include <QtCore/QByteArray>
#include <QtCore/QDebug>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcBlurHash, "paperloom.images.blurhash")

namespace {

// The placeholder is a sum of at most 9 x 9 smooth cosines, so a small decode
// scaled up smoothly looks the same as a full one at a fraction of the cost.
constexpr int MaxDecodeSide = 64;
constexpr double Pi = 3.1415926;

// Reads the text as a big-endian base-83 number, so "10" gives 1 * 83 + 0 = 83. A character
// outside the alphabet counts as 0 instead of failing. Four digits, the longest field read here,
// stay below 83^4 = 47458321 and fit an int.
int base83Value(QStringView text)
{
    int value = 0;
    for (const QChar c : text)
        value = value * 83 + base83Digits.value(c, 0);
    return value;
}

float srgbToLinear(int value)
{
    const float v = float(value) / 255.0f;
    if (v <= 0.04045f)
        return v / 12.92f;
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The cosine sum can leave 0 to 1, so it is clamped before the curve is applied. Adding 0.5 makes
// the int cast round: 1.0 becomes 255.5 and is cut to 255.
int linearToSrgb(float value)
{
    const float v = std::clamp(value, 0.0f, 1.0f);
    if (v <= 0.0031308f)
        return int(v * 12.92f * 255.0f + 0.5f);
    return int((1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f) * 255.0f + 0.5f);
}

// Squares the size but keeps the sign, so -0.5 gives -0.25.
float signedSquare(float value)
{
    return std::copysign(value * value, value);
}

// A missing, unparsable or non-finite part gives 32, and "12.7" gives 12. Zero and negative
// numbers pass through for decode to replace.
int sideFrom(const QList<QByteArray> &parts, int index)
{
    if (index >= parts.size())
        return 32;
    bool ok = false;
    const double value = parts.at(index).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 32;
    // Limiting the double before the cast matters, since converting one outside int's range is
    // undefined.
    const double truncated = std::trunc(value);
    if (truncated > 1 << 20)
        return 1 << 20;
    if (truncated < -(1 << 20))
        return -(1 << 20);
    return int(truncated);
}

} // namespace

BlurHashImageProvider::BlurHashImageProvider() = default;

BlurHashImageProvider::~BlurHashImageProvider()
{
    // Blocks until queued and running decodes have ended.
    m_pool.waitForDone();
}

QQuickImageResponse *BlurHashImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return new BlurHashImageResponse(&m_pool, id, requestedSize);
}

BlurHashImageResponse::BlurHashImageResponse(QThreadPool *pool, const QString &id, const QSize &requestedSize)
{
    if (!pool) {
        qCWarning(lcBlurHash) << "No thread pool available";
        emit finished();
        return;
    }
    auto *runnable = new BlurHashImageRunnable(id, requestedSize);
    // Both connections must exist before start: the pool deletes the runnable after run, so the
    // pointer must not be used afterwards. The signals are emitted on a pool thread and delivered
    // through the event loop of the response's own thread, so m_image and m_error are written
    // there.
    connect(runnable, &BlurHashImageRunnable::done, this, &BlurHashImageResponse::handleDone);
    connect(runnable, &BlurHashImageRunnable::error, this, &BlurHashImageResponse::failWithError);
    pool->start(runnable, 0);
}

QQuickTextureFactory *BlurHashImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

QString BlurHashImageResponse::errorString() const
{
    return m_error;
}

void BlurHashImageResponse::handleDone(QImage result)
{
    m_image = result;
    emit finished();
}

void BlurHashImageResponse::failWithError(QString error)
{
    m_error = error;
    emit finished();
}

BlurHashImageRunnable::BlurHashImageRunnable(const QString &id, const QSize &requestedSize)
    : m_id(id)
    , m_requestedSize(requestedSize)
{
}

void BlurHashImageRunnable::run()
{
    QString message;
    const QImage image = decode(m_id, m_requestedSize, &message);
    // A null image is the only sign of failure, and exactly one of the two signals is emitted per
    // run.
    if (image.isNull())
        emit error(message);
    else
        emit done(image);
}

QImage BlurHashImageRunnable::decode(const QString &id, const QSize &requestedSize, QString *error)
{
    // Decoding before the split cannot cut a hash in two, because '/' is not in the base-83
    // alphabet.
    const QByteArray decoded = QByteArray::fromPercentEncoding(id.toUtf8());
    const QList<QByteArray> parts = decoded.split('/');
    const QString hash = QString::fromUtf8(parts.value(0));
    const int width = sideFrom(parts, 1);
    const int height = sideFrom(parts, 2);

    // Six is the length of the smallest hash: one size digit, one maximum digit and four for the
    // average colour.
    if (hash.size() < 6) {
        *error = QStringLiteral("Blurhash string too short");
        return {};
    }
    // The first digit packs both component counts. 'L' is 21, so across is 21 % 9 + 1 = 4, down is
    // 21 / 9 + 1 = 3, and the hash must have 4 + 2 * 12 = 28 characters.
    const int sizeFlag = base83Value(QStringView(hash).mid(0, 1));
    const int across = sizeFlag % 9 + 1;
    const int down = sizeFlag / 9 + 1;
    const int expected = 4 + 2 * across * down;
    if (hash.size() != expected) {
        *error = QStringLiteral("Expected blurhash of size %1, got one of size %2 blur hash: %3")
                     .arg(expected)
                     .arg(hash.size())
                     .arg(hash);
        return {};
    }

    // Scales the other components; the digit's 0 to 82 becomes 1/166 to 0.5.
    const float maxValue = float(base83Value(QStringView(hash).mid(1, 1)) + 1) / 166.0f;
    struct Colour
    {
        float r, g, b;
    };
    std::vector<Colour> colours(size_t(across * down));
    const int average = base83Value(QStringView(hash).mid(2, 4));
    // Component 0 has a cosine of 1 everywhere, so it is the constant base colour the others vary
    // around.
    colours[0] = {srgbToLinear(average >> 16), srgbToLinear((average >> 8) & 255), srgbToLinear(average & 255)};
    for (int k = 1; k < across * down; ++k) {
        // Two digits hold three base-19 steps, with 9 meaning zero: 3429 = 9 * 361 + 9 * 19 + 9
        // adds nothing to any channel.
        const int v = base83Value(QStringView(hash).mid(4 + k * 2, 2));
        const auto channel = [maxValue](int q) { return signedSquare(float(q - 9) / 9.0f) * maxValue; };
        colours[size_t(k)] = {channel(v / 361), channel((v / 19) % 19), channel(v % 19)};
    }

    QSize output = requestedSize;
    // A request naming only one side counts as unsized here and falls back to the id's size, then
    // to 32 x 32.
    if (output.width() <= 0 || output.height() <= 0)
        output = (width > 0 && height > 0) ? QSize(width, height) : QSize(32, 32);

    QSize grid = output;
    // A 1000 x 500 output is computed at 64 x 32. For 1000 x 1 the height would shrink to 0, which
    // expandedTo lifts back to 1.
    if (std::max(grid.width(), grid.height()) > MaxDecodeSide)
        grid = grid.scaled(MaxDecodeSide, MaxDecodeSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));

    // The cosines of one column (and one row) are the same on every row (and
    // column); computing them once per axis leaves the same values.
    std::vector<double> cosX(size_t(grid.width() * across));
    for (int x = 0; x < grid.width(); ++x)
        for (int i = 0; i < across; ++i)
            cosX[size_t(x * across + i)] = std::cos(Pi * x * i / grid.width());
    std::vector<double> cosY(size_t(grid.height() * down));
    for (int y = 0; y < grid.height(); ++y)
        for (int j = 0; j < down; ++j)
            cosY[size_t(y * down + j)] = std::cos(Pi * y * j / grid.height());

    QImage image(grid, QImage::Format_ARGB32);
    if (image.isNull()) {
        *error = QStringLiteral("Out of memory");
        return {};
    }
    image.fill(QColor(0, 0, 0, 255));
    for (int y = 0; y < grid.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < grid.width(); ++x) {
            float r = 0, g = 0, b = 0;
            for (int j = 0; j < down; ++j) {
                for (int i = 0; i < across; ++i) {
                    const float basis = float(cosX[size_t(x * across + i)] * cosY[size_t(y * down + j)]);
                    const Colour &c = colours[size_t(i + j * across)];
                    r += c.r * basis;
                    g += c.g * basis;
                    b += c.b * basis;
                }
            }
            line[x] = qRgba(linearToSrgb(r), linearToSrgb(g), linearToSrgb(b), 255);
        }
    }
    // The grid's sides were rounded, so its ratio may differ slightly from the output's; ignoring
    // the ratio hits the output size exactly.
    if (grid != output)
        image = image.scaled(output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling may return another pixel format, so it is converted back to the one drawn in.
    if (!image.isNull() && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        *error = QStringLiteral("Out of memory");
    return image;
}
