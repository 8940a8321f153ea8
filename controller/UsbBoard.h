// Driver of the controller board: a two-channel FTDI chip in MPSSE mode.
// Channel A runs the three-wire SPI bus to the sensors, channel B the strobe,
// programming-enable and timed gate pulse lines.
#pragma once

#include <cstdint>
#include "platform/d2xx/ftd2xx.h"

class cUsbBoard {
public:
    explicit cUsbBoard(int queueSize);
    ~cUsbBoard();
    cUsbBoard(const cUsbBoard&) = delete;
    cUsbBoard& operator=(const cUsbBoard&) = delete;

    bool Open(int boardKind);
    void Close();
    void Queue(uint8_t byte);
    bool Flush(int channel);
    // Discards what both channels hold for the host. True when each open channel
    // was seen empty at the end; false when a call failed on the way, which may
    // leave bytes of an earlier answer for the next read to take as its own.
    bool DrainInput();

    // Single GPIO lines
    void StrobeB5Low();
    void SetB7High();
    void SetB7Low();
    void SetA5High();
    void SetA0High();
    void SetA0Low();
    void SetA1Low();
    void PulseA1();
    void DataLineInput();
    void DataLineOutput();

    // Register frames and the timed pulse
    void Select(int sensor);
    void Deselect();
    bool WriteRegister(uint8_t value, uint8_t address, uint8_t sensor);
    bool WriteRegisters(const uint8_t* image, uint8_t first, uint8_t count, uint8_t sensor);
    // A read fails, sending nothing, when the input could not be drained first.
    bool ReadRegister(uint8_t* out, uint8_t address, uint8_t sensor);
    // Fills out[0..count) only when the whole frame arrived; false leaves it untouched.
    bool ReadRegisters(uint8_t* out, uint8_t first, uint8_t count, uint8_t sensor);
    static void SensorAddress(int index, int* address, int* tray, int* carrier, int* socket);
    bool PulseB(float ms);

    bool IsOpen() const { return m_open != 0; }
    // Whether the board has stopped answering: a library call failed (the device
    // has gone, as with a pulled cable, or the channel is not open), or a read got
    // nothing at all before the library gave up waiting, though the chip answers
    // a read command within milliseconds. A read that brings its answer, or part
    // of it, clears it, and so does a successful Open; a frame cut short is a
    // failed frame, not a lost board.
    bool Lost() const { return m_lost; }
    uint32_t Queued() const { return m_queued; }
    uint8_t LowValue(int channel) const { return m_lowValue[channel]; }
    uint8_t LowDir(int channel) const { return m_lowDir[channel]; }

private:
    FT_HANDLE m_handle[2];
    uint8_t*  m_queue;
    uint32_t  m_queued;
    uint8_t   m_open;
    uint8_t   m_lowValue[2];
    uint8_t   m_lowDir[2];
    uint8_t   m_highValue[2];
    uint8_t   m_highDir[2];
    // Not in the wire protocol: the capacity, so Queue can refuse bytes beyond it,
    // and whether it had to since the last flush.
    uint32_t  m_capacity;
    bool      m_overflowed;
    bool      m_lost;

    void QueueLow(int channel);
    void QueueHigh(int channel);
    void QueueDivisor();
    void SetLowPin(int channel, uint8_t pin, bool high);
    void SendLowPin(int channel, uint8_t pin, bool high);
    bool FailFrame();
    bool DrainChannel(int channel);
    // A library call's status, remembered as a lost board when it failed.
    FT_STATUS Noted(FT_STATUS status);
    // Reads a frame's answer of count bytes from channel A; true when all came.
    bool ReadAnswer(uint8_t* out, DWORD count);
};
