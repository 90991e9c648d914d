/*
 * Keeps the display format that new surfaces take and a list of bare pointers to surfaces, which
 * it neither owns nor frees. Init picks the format first, since CreateBackBuffer and a surface's
 * own CreateInMemory and Load read it afterwards. Surfaces join the list through Register and
 * leave it when their Release calls Unregister.
 */
#include "gfx/DirectDrawManager.h"

#include <algorithm>

#include "core/ErrorLog.h"
#include "gfx/DirectDrawSurface.h"

CDirectDrawManager& DirectDrawManager() {
    // Never destroyed: surfaces that outlive static destruction still unregister safely.
    static CDirectDrawManager* manager = new CDirectDrawManager;
    return *manager;
}

int CDirectDrawManager::Init(HWND window, int useDib, int format) {
    ErrorLog().Printf("CDirectDrawManager::Init()");
    // Only the list is emptied; surfaces created earlier keep their pixels and format.
    m_Surfaces.clear();
    m_Window = window;
    if (useDib == 1) {
        m_DibForced = 1;
        m_Format = gfx::kFormatDib;
        return 1;
    }
    m_DibForced = 0;
    // An unrecognised format falls back to 8888 without an error.
    m_Format = gfx::IsSurfaceFormat(format) ? format : gfx::kFormat8888;
    return 0;
}

int CDirectDrawManager::CreatePrimary(CDirectDrawSurface& surface) {
    if (m_Format == gfx::kFormatDib) return 1;
    surface.m_Primary = 1;
    Register(&surface);
    return 0;
}

int CDirectDrawManager::CreateBackBuffer(CDirectDrawSurface& surface, int width, int height, unsigned caps) {
    const int r = surface.Create(width, height, caps, m_Format);
    if (r == 0) Register(&surface);
    return r;
}

int CDirectDrawManager::CheckLost() {
    if (m_Format == gfx::kFormatDib) return 0;
    ErrorLog().Printf("check surface lost");
    return 0;
}

int CDirectDrawManager::Reload() {
    if (m_Format == gfx::kFormatDib) return 0;
    ErrorLog().Printf("CDirectDrawManager::Reload");
    return 0;
}

void CDirectDrawManager::Register(CDirectDrawSurface* surface) {
    if (surface && !IsRegistered(surface)) m_Surfaces.push_back(surface);
}

void CDirectDrawManager::Unregister(CDirectDrawSurface* surface) {
    // A pointer that is not listed, as in a second Release, changes nothing.
    m_Surfaces.erase(std::remove(m_Surfaces.begin(), m_Surfaces.end(), surface), m_Surfaces.end());
}

bool CDirectDrawManager::IsRegistered(const CDirectDrawSurface* surface) const {
    return std::find(m_Surfaces.begin(), m_Surfaces.end(), surface) != m_Surfaces.end();
}
