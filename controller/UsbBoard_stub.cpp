// TEMPORARY until the driver lands.
#include "controller/UsbBoard.h"
cUsbBoard::cUsbBoard(int n) : m_handle{nullptr, nullptr}, m_queue(new uint8_t[n]), m_queued(0), m_open(0),
    m_lowValue{}, m_lowDir{0x08, 0}, m_highValue{}, m_highDir{}, m_capacity(n), m_overflowed(false) {}
cUsbBoard::~cUsbBoard() { delete[] m_queue; }
bool cUsbBoard::Open(int) { return false; }
void cUsbBoard::Close() { m_open = 0; }
void cUsbBoard::Queue(uint8_t) {}
bool cUsbBoard::Flush(int) { return false; }
void cUsbBoard::DrainInput() {}
void cUsbBoard::StrobeB5Low() {}
void cUsbBoard::SetB7High() {}
void cUsbBoard::SetB7Low() {}
void cUsbBoard::SetA5High() {}
void cUsbBoard::SetA0High() {}
void cUsbBoard::SetA0Low() {}
void cUsbBoard::SetA1Low() {}
void cUsbBoard::PulseA1() {}
void cUsbBoard::DataLineInput() {}
void cUsbBoard::DataLineOutput() {}
void cUsbBoard::Select(int) {}
void cUsbBoard::Deselect() {}
bool cUsbBoard::WriteRegister(uint8_t, uint8_t, uint8_t) { return true; }
bool cUsbBoard::WriteRegisters(const uint8_t*, uint8_t, uint8_t, uint8_t) { return true; }
bool cUsbBoard::ReadRegister(uint8_t*, uint8_t, uint8_t) { return false; }
bool cUsbBoard::ReadRegisters(uint8_t*, uint8_t, uint8_t, uint8_t) { return false; }
void cUsbBoard::SensorAddress(int i, int* a, int* t, int* c, int* s) { *a = i; *t = 0; *c = 0; *s = 0; }
bool cUsbBoard::PulseB(float) { return false; }
