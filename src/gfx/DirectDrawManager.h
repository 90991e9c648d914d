// The surface device: the display format of every surface and the registry
// of created surfaces.
//
// On this platform surfaces live in system memory, are never lost and need
// no device: Init only decides between a packed display format and DIB mode,
// CheckLost and Reload find nothing to rebuild. The registry is kept so that
// the rest of the engine can enumerate the surfaces as it would anywhere.
// Results: Init tells which presentation it set up (1 the plain DIB, 0 the
// surfaces); the surface creations report 0 on success, as the surface
// operations of gfx/ do. None may be ignored.
#pragma once
#include <vector>

#include "core/MessageListener.h"
#include "gfx/PixelFormat.h"

class CDirectDrawSurface;
class IResourceSource;

class CDirectDrawManager : public CMessageListener {
public:
    CDirectDrawManager() { m_ListenerName = "CDirectDrawManager"; }

    // 0: packed-format mode with `format`; 1: DIB mode forced by useDib.
    int Init(HWND window, int useDib, int format = gfx::kFormat8888);
    // Marks the surface as the primary (the window): it carries the format only.
    [[nodiscard]] int CreatePrimary(CDirectDrawSurface& surface);
    // A plain surface in the manager's format, registered. Create's result.
    [[nodiscard]] int CreateBackBuffer(CDirectDrawSurface& surface, int width, int height, unsigned caps);
    // Nothing is ever lost here; both log what they checked and return 0.
    int CheckLost();
    int Reload();

    int Format() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; }
    int DibForced() const { return m_DibForced; }
    IResourceSource* PictureArchive() const { return m_PictureArchive; }
    void SetPictureArchive(IResourceSource* archive) { m_PictureArchive = archive; }

    void Register(CDirectDrawSurface* surface);
    void Unregister(CDirectDrawSurface* surface);
    void ClearRegistry() { m_Surfaces.clear(); }
    bool IsRegistered(const CDirectDrawSurface* surface) const;
    int Count() const { return static_cast<int>(m_Surfaces.size()); }

private:
    IResourceSource* m_PictureArchive = nullptr;
    HWND m_Window = nullptr;
    int m_Format = gfx::kFormat8888;
    int m_DibForced = 0;
    std::vector<CDirectDrawSurface*> m_Surfaces;
};

// The one process-wide manager.
CDirectDrawManager& DirectDrawManager();
