/*
 * Exchanges text and an optional block of bytes in a format named by the caller with the system
 * clipboard. Both travel in one QMimeData, since each setMimeData() replaces what was there
 * before. Reading requires the text, while the block may be missing.
 */
#include "platform/gui/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "platform/gui/guitext.h"

namespace clipboard
{

bool PutTextAndBlock(const std::string& text, const char* mimeType, const std::string& block)
{
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        return false;
    auto* data = new QMimeData;
    data->setText(BytesToDisplay(text));
    if (!block.empty())
        data->setData(QString::fromLatin1(mimeType), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
    board->setMimeData(data);
    // The clipboard now owns data, so success is judged by reading the content back.
    const QMimeData* now = board->mimeData();
    return now && now->hasText() && (block.empty() || now->hasFormat(QString::fromLatin1(mimeType)));
}

bool HasText()
{
    QClipboard* board = QGuiApplication::clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    return data && data->hasText();
}

bool GetTextAndBlock(std::string& text, const char* mimeType, std::string& block)
{
    text.clear();
    block.clear();
    QClipboard* board = QGuiApplication::clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data || !data->hasText())
        return false;
    text = DisplayToBytes(data->text());
    // data() returns an empty array for an absent format, so the block is then empty and the
    // result still true.
    const QByteArray bytes = data->data(QString::fromLatin1(mimeType));
    block.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

} // namespace clipboard
