#pragma once

#include <QSharedPointer>
#include <QtGlobal>

#include <atomic>

namespace VRN::Zarn
{

// Numbers the frames that the devices of one controller send: its devices share one counter, and
// each frame draws the next value. The first value drawn is 1; the value after the last one is 0.
// Each controller has its own, so two controllers (or two tests) never draw from each other.
class TransactionCounter
{
public:
    using Ptr_t = QSharedPointer<TransactionCounter>;

    explicit TransactionCounter(quint16 wLastValue = 0xFFFF);
    TransactionCounter(const TransactionCounter&) = delete;
    TransactionCounter& operator=(const TransactionCounter&) = delete;

    // Draws in one atomic step, so devices on different threads never draw the same value.
    quint16 Next();

private:
    const quint16 m_wLastValue;
    std::atomic<quint16> m_wCurrent{0};
};

} // namespace VRN::Zarn
