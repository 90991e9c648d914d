// The sound device owner: opens the process-wide device once and keeps the
// list of streaming buffers to look after when the application is
// re-activated. While it is not initialised (no device), every operation
// returns at once: creation fails, registration does nothing.
#pragma once
#include <cstdint>
#include <list>

#include "core/CriticalSection.h"
#include "core/MessageListener.h"

class CSoundBuffer;

// CreateBuffer kind flags.
constexpr int kSoundStatic = 1;
constexpr int kSoundStream = 2;

class CSoundManager : public CMessageListener {
  public:
    CSoundManager();
    ~CSoundManager() override = default;

    // 1 when already initialised; 0 when the mixer is ready (the one the
    // application opened: on the default output, or without a device when
    // headless or when no usable device exists, heard by nobody but mixed
    // all the same); a negative device error otherwise.
    int Initialise(HWND window);
    bool IsInitialised() const { return m_Initialised != 0; }

    // Bit 0: static buffer from the data; bit 1: streaming buffer, registered
    // on success. 0 on success (or neither bit), 1 on failure or when not
    // initialised.
    int CreateBuffer(CSoundBuffer* buffer, const std::uint8_t* data, std::uint32_t size, int kind);
    void Register(CSoundBuffer* buffer);
    // Removes the first entry for that buffer.
    void Unregister(CSoundBuffer* buffer);
    int RegisteredCount();

    // WM_ACTIVATEAPP (activated): every registered buffer restores itself.
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    int m_Initialised = 0;
    std::list<CSoundBuffer*> m_Buffers;
    int m_Count = 0;
    int m_Registrations = 0;
    CriticalSection m_Cs;
};
