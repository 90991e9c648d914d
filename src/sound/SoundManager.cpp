/*
 * Opens the audio device, builds sound buffers and lists the streaming ones, so that they can be
 * restored when the application becomes active again. Until Initialise has succeeded, CreateBuffer
 * fails and Register and Unregister do nothing. m_Cs guards the list and its count.
 */
#include "sound/SoundManager.h"

#include "platform/AudioDevice.h"
#include "sound/SoundBuffer.h"

CSoundManager::CSoundManager() { m_ListenerName = "CSoundManager"; }

int CSoundManager::Initialise(HWND) {
    if (m_Initialised) return 1;
    // The device is process-wide: a second manager shares what the first opened.
    if (!platform::AudioIsOpen() && !platform::AudioOpenDevice())
        return platform::kAudioErrNoDevice;
    m_Initialised = 1;
    return 0;
}

// Static wins if both bits are set. A stream is registered only once it has been built; a kind
// with neither bit builds nothing and returns 0.
int CSoundManager::CreateBuffer(CSoundBuffer* buffer, const std::uint8_t* data, std::uint32_t size,
                                int kind) {
    if (!m_Initialised || !buffer) return 1;
    buffer->SetManager(this);
    if (kind & kSoundStatic) return buffer->CreateStaticSoundBuffer(data, size) == 0 ? 0 : 1;
    if (kind & kSoundStream) {
        if (buffer->CreateStreamSoundBuffer(data, size) != 0) return 1;
        Register(buffer);
        return 0;
    }
    return 0;
}

void CSoundManager::Register(CSoundBuffer* buffer) {
    if (!m_Initialised) return;
    CriticalSectionLock lock(m_Cs);
    m_Buffers.push_back(buffer);
    ++m_Count;
    ++m_Registrations;
}

void CSoundManager::Unregister(CSoundBuffer* buffer) {
    if (!m_Initialised) return;
    CriticalSectionLock lock(m_Cs);
    // Removes one entry per call. The list holds plain pointers, so a buffer must leave it before
    // it is destroyed.
    for (auto it = m_Buffers.begin(); it != m_Buffers.end(); ++it) {
        if (*it == buffer) {
            m_Buffers.erase(it);
            --m_Count;
            return;
        }
    }
}

int CSoundManager::RegisteredCount() {
    CriticalSectionLock lock(m_Cs);
    return m_Count;
}

int CSoundManager::EventProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_ACTIVATEAPP && wParam != 0 && m_Initialised) {
        CriticalSectionLock lock(m_Cs);
        for (CSoundBuffer* b : m_Buffers) b->RestoreIfLost();
    }
    return 0;
}
