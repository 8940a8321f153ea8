// The controller driver: MPSSE set-up of both channels, the shared transmit
// queue, single GPIO lines, the sensors' three-wire SPI register frames and the
// timed gate pulse of channel B.
#include "controller/UsbBoard.h"

#include <algorithm>

namespace {

// MPSSE commands
constexpr uint8_t kSetLowByte = 0x80;
constexpr uint8_t kSetHighByte = 0x82;
constexpr uint8_t kLoopbackOff = 0x85;
constexpr uint8_t kSetClockDivisor = 0x86;
constexpr uint8_t kClockBytesOutFalling = 0x11;   // MSB first, no read
constexpr uint8_t kClockBitsOutRisingLsb = 0x1A;
constexpr uint8_t kClockBytesInRising = 0x20;     // MSB first

constexpr int kChannelA = 0;
constexpr int kChannelB = 1;

constexpr DWORD kDevicesOnBoard = 2;
constexpr UCHAR kLatencyMs = 16;
constexpr uint16_t kClockDivisor = 0x00B6;   // 12 MHz / (2 × 183): 30.5 µs per bit
constexpr DWORD kFrameWaitMs = 1;

// Channel A low byte
constexpr uint8_t kPinClockA0 = 0x01;
constexpr uint8_t kPinDataA1 = 0x02;
constexpr uint8_t kPinSelectSensor1 = 0x08;
constexpr uint8_t kPinSelectSensor0 = 0x10;
constexpr uint8_t kPinA5 = 0x20;
// Channel B low byte
constexpr uint8_t kPinStrobeB5 = 0x20;
constexpr uint8_t kPinProgramB7 = 0x80;

constexpr uint8_t kFirstBitModeMaskA = 0x08;
constexpr uint8_t kOpenLowValueA = 0x1A;
constexpr uint8_t kOpenLowDirA = 0x9B;
constexpr uint8_t kOpenLowValueB = 0x20;
constexpr uint8_t kOpenLowDirB = 0xA2;

constexpr uint8_t kWriteCommand = 0x40;
constexpr uint8_t kReadCommand = 0x80;
constexpr uint8_t kReadAddressMask = 0x7F;
constexpr int     kRegisterImageSize = 64;

// Timed pulse: bits of 30.5 µs, eight to a byte.
constexpr float   kBitUs = 30.5f;
constexpr float   kByteUs = 244.0f;
constexpr uint8_t kPulseOnes = 0xFF;
constexpr uint8_t kPulseOff = 0x00;
constexpr uint32_t kPulseOverhead = 4;   // command, two length bytes, closing zero byte
constexpr uint32_t kMaxClockLength = 0xFFFF;

} // namespace

cUsbBoard::cUsbBoard(int queueSize)
    : m_handle{nullptr, nullptr},
      m_queue(new uint8_t[std::max(queueSize, 0)]),
      m_queued(0),
      m_open(0),
      m_lowValue{0, 0},
      m_lowDir{kFirstBitModeMaskA, 0},
      m_highValue{0, 0},
      m_highDir{0, 0},
      m_capacity(static_cast<uint32_t>(std::max(queueSize, 0))),
      m_overflowed(false),
      m_lost(false)
{
}

cUsbBoard::~cUsbBoard()
{
    delete[] m_queue;
}

// --- Link

bool cUsbBoard::Open(int boardKind)
{
    (void)boardKind;   // one board layout in this system
    // A channel left open by a failed open is closed here too, even though that
    // open never got as far as marking the board open.
    if (m_open || m_handle[kChannelA] != nullptr || m_handle[kChannelB] != nullptr)
        Close();

    DWORD devices = 0;
    if (FT_CreateDeviceInfoList(&devices) != FT_OK || devices != kDevicesOnBoard)
        return false;

    for (int channel = kChannelA; channel <= kChannelB; ++channel) {
        if (FT_Open(channel, &m_handle[channel]) != FT_OK) {
            m_handle[channel] = nullptr;
            return false;
        }
        DWORD pending = 0;
        if (FT_GetQueueStatus(m_handle[channel], &pending) != FT_OK)
            return false;
        m_open = 1;

        FT_HANDLE h = m_handle[channel];
        if (FT_ResetDevice(h) != FT_OK
            || FT_SetLatencyTimer(h, kLatencyMs) != FT_OK
            || FT_SetBitMode(h, 0, FT_BITMODE_RESET) != FT_OK
            || FT_SetBitMode(h, m_lowDir[kChannelA], FT_BITMODE_MPSSE) != FT_OK)
            return false;

        DrainInput();

        if (channel == kChannelA) {
            m_lowValue[kChannelA] = kOpenLowValueA;
            m_lowDir[kChannelA] = kOpenLowDirA;
            m_highValue[kChannelA] = 0;
            m_highDir[kChannelA] = 0;
            QueueLow(kChannelA);
            QueueHigh(kChannelA);
            QueueDivisor();
            DataLineOutput();
            Flush(kChannelA);
        } else {
            m_lowValue[kChannelB] = kOpenLowValueB;
            m_lowDir[kChannelB] = kOpenLowDirB;
            m_highValue[kChannelB] = 0;
            m_highDir[kChannelB] = 0;
            QueueLow(kChannelB);
            QueueHigh(kChannelB);
            QueueDivisor();
            Queue(kLoopbackOff);
            Flush(kChannelB);
            SetB7High();
        }
    }
    m_lost = false;
    return true;
}

void cUsbBoard::Close()
{
    for (int channel = kChannelA; channel <= kChannelB; ++channel) {
        if (m_handle[channel] != nullptr)
            FT_Close(m_handle[channel]);
        // A closed handle must never reach the library again.
        m_handle[channel] = nullptr;
    }
    m_open = 0;
}

void cUsbBoard::Queue(uint8_t byte)
{
    if (m_queued >= m_capacity) {
        m_overflowed = true;
        return;
    }
    m_queue[m_queued++] = byte;
}

bool cUsbBoard::Flush(int channel)
{
    const DWORD count = m_queued;
    // Whatever happens, the queue starts empty again: bytes of a failed or short
    // transfer must not be resent in front of the next frame.
    m_queued = 0;
    if (m_overflowed) {
        // A cut-off command stream would make the chip read data as commands,
        // so nothing of it is sent.
        m_overflowed = false;
        return false;
    }
    if (channel != kChannelA && channel != kChannelB)
        return false;
    DWORD written = 0;
    const FT_STATUS status = Noted(FT_Write(m_handle[channel], m_queue, count, &written));
    return status == FT_OK && written == count;
}

bool cUsbBoard::DrainInput()
{
    bool empty = true;
    for (int channel = kChannelA; channel <= kChannelB; ++channel)
        empty = DrainChannel(channel) && empty;
    return empty;
}

bool cUsbBoard::DrainChannel(int channel)
{
    FT_HANDLE h = m_handle[channel];
    if (h == nullptr)
        return true;
    DWORD pending = 0;
    if (Noted(FT_GetQueueStatus(h, &pending)) != FT_OK)
        return false;
    while (pending != 0) {
        uint8_t scratch = 0;
        DWORD got = 0;
        // A read that brings nothing would otherwise spin here for ever.
        if (Noted(FT_Read(h, &scratch, 1, &got)) != FT_OK || got == 0)
            return false;
        if (Noted(FT_GetQueueStatus(h, &pending)) != FT_OK)
            return false;
    }
    return true;
}

void cUsbBoard::QueueLow(int channel)
{
    Queue(kSetLowByte);
    Queue(m_lowValue[channel]);
    Queue(m_lowDir[channel]);
}

void cUsbBoard::QueueHigh(int channel)
{
    Queue(kSetHighByte);
    Queue(m_highValue[channel]);
    Queue(m_highDir[channel]);
}

void cUsbBoard::QueueDivisor()
{
    Queue(kSetClockDivisor);
    Queue(kClockDivisor & 0xFF);
    Queue(kClockDivisor >> 8);
}

void cUsbBoard::SetLowPin(int channel, uint8_t pin, bool high)
{
    if (high)
        m_lowValue[channel] |= pin;
    else
        m_lowValue[channel] &= static_cast<uint8_t>(~pin);
}

// --- Single GPIO lines

// One pin change as a transfer of its own; the flush result is not passed on.
void cUsbBoard::SendLowPin(int channel, uint8_t pin, bool high)
{
    SetLowPin(channel, pin, high);
    QueueLow(channel);
    Flush(channel);
}

void cUsbBoard::StrobeB5Low()
{
    SendLowPin(kChannelB, kPinStrobeB5, false);
    SendLowPin(kChannelB, kPinStrobeB5, true);
}

void cUsbBoard::SetB7High()
{
    SendLowPin(kChannelB, kPinProgramB7, true);
}

void cUsbBoard::SetB7Low()
{
    SendLowPin(kChannelB, kPinProgramB7, false);
}

void cUsbBoard::SetA5High()
{
    SendLowPin(kChannelA, kPinA5, true);
}

void cUsbBoard::SetA0High()
{
    SendLowPin(kChannelA, kPinClockA0, true);
}

void cUsbBoard::SetA0Low()
{
    SendLowPin(kChannelA, kPinClockA0, false);
}

void cUsbBoard::SetA1Low()
{
    DataLineOutput();
    SetLowPin(kChannelA, kPinDataA1, false);
    QueueLow(kChannelA);
    Flush(kChannelA);
}

void cUsbBoard::PulseA1()
{
    SetLowPin(kChannelA, kPinDataA1, false);
    QueueLow(kChannelA);
    SetLowPin(kChannelA, kPinDataA1, true);
    QueueLow(kChannelA);
    QueueLow(kChannelA);
    SetLowPin(kChannelA, kPinDataA1, false);
    QueueLow(kChannelA);
    Flush(kChannelA);
}

void cUsbBoard::DataLineInput()
{
    m_lowDir[kChannelA] &= static_cast<uint8_t>(~kPinDataA1);
    QueueLow(kChannelA);
}

void cUsbBoard::DataLineOutput()
{
    m_lowDir[kChannelA] |= kPinDataA1;
    QueueLow(kChannelA);
}

// --- Register frames
// A frame's two 1 ms waits are the ones inside Select and Deselect: the chip
// needs them after its select changes, not a second time around the data.

void cUsbBoard::Select(int sensor)
{
    SetLowPin(kChannelA, sensor == 0 ? kPinSelectSensor0 : kPinSelectSensor1, false);
    QueueLow(kChannelA);
    QueueHigh(kChannelA);
    Flush(kChannelA);
    FT_Wait(kFrameWaitMs);
}

void cUsbBoard::Deselect()
{
    SetLowPin(kChannelA, kPinSelectSensor0 | kPinSelectSensor1, true);
    QueueLow(kChannelA);
    QueueHigh(kChannelA);
    FT_Wait(kFrameWaitMs);
    Flush(kChannelA);
}

bool cUsbBoard::FailFrame()
{
    // Leaving a chip select low would let the next frame find two chips selected.
    Deselect();
    return false;
}

FT_STATUS cUsbBoard::Noted(FT_STATUS status)
{
    if (status != FT_OK)
        m_lost = true;
    return status;
}

bool cUsbBoard::ReadAnswer(uint8_t* out, DWORD count)
{
    DWORD got = 0;
    const FT_STATUS status = Noted(FT_Read(m_handle[kChannelA], out, count, &got));
    // Any byte shows the chip answering; none by the time the library gives up
    // waiting shows nothing listening.
    if (status == FT_OK)
        m_lost = got == 0;
    return status == FT_OK && got == count;
}

bool cUsbBoard::WriteRegister(uint8_t value, uint8_t address, uint8_t sensor)
{
    Select(sensor);
    DataLineOutput();
    Queue(kClockBytesOutFalling);
    Queue(0x01);
    Queue(0x00);
    Queue(kWriteCommand | address);
    Queue(value);
    Flush(kChannelA);
    Deselect();
    return true;
}

bool cUsbBoard::WriteRegisters(const uint8_t* image, uint8_t first, uint8_t count, uint8_t sensor)
{
    if (image == nullptr || first + count > kRegisterImageSize)
        return false;
    Select(sensor);
    DataLineOutput();
    Queue(kClockBytesOutFalling);
    Queue(count);   // length count: the command byte and count data bytes
    Queue(0x00);
    Queue(kWriteCommand | first);
    for (int i = 0; i < count; ++i)
        Queue(image[first + i]);
    Flush(kChannelA);
    Deselect();
    return true;
}

bool cUsbBoard::ReadRegister(uint8_t* out, uint8_t address, uint8_t sensor)
{
    if (out == nullptr || !DrainInput())
        return false;
    Select(sensor);

    DataLineOutput();
    Queue(kClockBytesOutFalling);
    Queue(0x00);
    Queue(0x00);
    Queue(kReadCommand | (address & kReadAddressMask));
    DataLineInput();
    Queue(kClockBytesInRising);
    Queue(0x00);
    Queue(0x00);
    DataLineOutput();
    if (!Flush(kChannelA))
        return FailFrame();

    // Two more clock cycles with the data line held low end the chip's answer.
    Queue(kClockBitsOutRisingLsb);
    Queue(0x01);
    Queue(0x00);
    if (!Flush(kChannelA))
        return FailFrame();

    if (!ReadAnswer(out, 1))
        return FailFrame();

    Deselect();
    return true;
}

bool cUsbBoard::ReadRegisters(uint8_t* out, uint8_t first, uint8_t count, uint8_t sensor)
{
    // Bytes of an earlier answer still queued would come first and make this
    // frame part theirs: a read with an undrained input cannot be trusted.
    if (out == nullptr || count == 0 || !DrainInput())
        return false;
    Select(sensor);

    DataLineOutput();
    Queue(kClockBytesOutFalling);
    Queue(0x00);
    Queue(0x00);
    Queue(kReadCommand | (first & kReadAddressMask));
    DataLineInput();
    Queue(kClockBytesInRising);
    Queue(static_cast<uint8_t>(count - 1));
    Queue(0x00);
    Flush(kChannelA);   // a failed command shows up as a failed read below

    // Read aside first: a failed or short frame must leave the caller's bytes
    // from the last good frame whole, not half overwritten by this one.
    uint8_t scratch[256];
    if (!ReadAnswer(scratch, count))
        return FailFrame();
    std::copy_n(scratch, count, out);

    Deselect();
    return true;
}

void cUsbBoard::SensorAddress(int index, int* address, int* tray, int* carrier, int* socket)
{
    constexpr int kCarrierSize = 10, kCarrierGap = 6, kCarriers = 20;
    constexpr int kTraySize = 50, kTrayGap = 48, kTrays = 4;
    constexpr int kSocketMask = 7;

    int a = index, t = 0, c = 0;
    for (int b = kCarrierSize; b <= kCarrierSize * kCarriers; b += kCarrierSize) {
        if (index >= b) {
            a += kCarrierGap;
            ++c;
        }
    }
    for (int b = kTraySize; b <= kTraySize * kTrays; b += kTraySize) {
        if (index >= b) {
            a += kTrayGap;
            ++t;
        }
    }
    if (address) *address = a;
    if (tray) *tray = t;
    if (carrier) *carrier = c;
    if (socket) *socket = (a / 2) & kSocketMask;
}

// --- Timed pulse

bool cUsbBoard::PulseB(float ms)
{
    float x = ms * 1000.0f;
    // Beyond what the queue can carry the pulse cannot be sent whole; checking
    // first also keeps the counting loop below short.
    if (!(x < static_cast<float>(m_capacity) * kByteUs))
        return false;

    uint32_t whole = 0;
    uint8_t partial = 0x00;
    while (x >= kByteUs) {
        ++whole;
        x -= kByteUs;
    }
    while (x >= kBitUs) {
        partial = static_cast<uint8_t>((partial >> 1) | 0x80);
        x -= kBitUs;
    }
    const uint32_t n = whole + 1;
    if (n + kPulseOverhead > m_capacity || n > kMaxClockLength)
        return false;

    // The pattern goes out twice, back to back, each time in one transfer.
    auto sendPattern = [&] {
        Queue(kClockBytesOutFalling);
        Queue(n & 0xFF);
        Queue((n >> 8) & 0xFF);
        for (uint32_t i = 0; i < whole; ++i)
            Queue(kPulseOnes);
        Queue(partial);
        Queue(kPulseOff);
        return Flush(kChannelB);
    };
    if (!sendPattern())
        return false;
    return sendPattern();
}
