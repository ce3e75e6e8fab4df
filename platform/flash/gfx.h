// The Flash player kit stand-in: the kit's names, virtual slots and value types as the interface calls
// them. There is no SWF or ActionScript player behind it: a movie is its header (frame rate, frame
// count, stage size) and its background colour; a view steps a looping frame cursor at the movie's rate,
// keeps its variables exactly as set (with the kit's conversions on reading) and displays the background,
// solid shapes and text fields through the installed renderer. Every allocation goes through the installed
// kit allocator.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class GRenderer;
class GTexture;
class GFxMovieDef;
class GFxMovieView;

// ---- Memory --------------------------------------------------------------------------------------------

struct GAllocatorStats;

// The kit allocates through one allocator; the default uses the C library until the engine installs its
// own. Slots: destructor, Alloc, Free, Realloc, GetStats, AllocAligned, FreeAligned.
class GAllocator {
 public:
  virtual ~GAllocator() = default;
  virtual void* Alloc(size_t size) = 0;
  virtual void Free(void* p) = 0;
  virtual void* Realloc(void* p, size_t size) = 0;
  virtual const GAllocatorStats* GetStats() const = 0;
  // Aligned blocks are carved out of Alloc: the block's start is kept in front of the aligned pointer.
  virtual void* AllocAligned(size_t size, size_t align);
  virtual void FreeAligned(void* p);
};

class GMemory {
 public:
  // Null puts the default allocator back. The allocator must outlive every block it gave.
  static void SetAllocator(GAllocator* allocator);
  static GAllocator* GetAllocator();
  static void* Alloc(size_t size);
  static void* Realloc(void* p, size_t size);
  static void Free(void* p);
  static void* AllocAligned(size_t size, size_t align);
  static void FreeAligned(void* p);
};

// Every kit object is allocated through GMemory; a failed allocation makes `new` give null.
#define GFC_MEMORY_OPERATORS                                                       \
  static void* operator new(size_t size) noexcept { return GMemory::Alloc(size); } \
  static void operator delete(void* p) { GMemory::Free(p); }                       \
  static void* operator new(size_t, void* place) noexcept { return place; }        \
  static void operator delete(void*, void*) {}

// ---- Reference counting --------------------------------------------------------------------------------

class GRefCountBaseImpl;

// The two hooks every counted object carries; the default adds and subtracts and destroys at zero.
struct GRefCountImpl {
  void (*AddRef)(GRefCountBaseImpl* object);
  void (*Release)(GRefCountBaseImpl* object, unsigned int flags);
};

class GRefCountBaseImpl {
 public:
  GFC_MEMORY_OPERATORS
  GRefCountBaseImpl();
  GRefCountBaseImpl(const GRefCountBaseImpl&) = delete;
  GRefCountBaseImpl& operator=(const GRefCountBaseImpl&) = delete;
  virtual ~GRefCountBaseImpl() = default;

  void AddRef() { m_pRefCountImpl->AddRef(this); }
  void Release() { m_pRefCountImpl->Release(this, 0); }
  int32_t GetRefCount() const { return RefCount; }

  static const GRefCountImpl DefaultRefCountImpl;

  const GRefCountImpl* m_pRefCountImpl;
  int32_t RefCount = 1;
};

class GFxResource : public GRefCountBaseImpl {};

// ---- Strings -------------------------------------------------------------------------------------------

// An 8-bit (UTF-8) string owned through GMemory.
class GFxString {
 public:
  GFxString() = default;
  GFxString(const char* text);  // NOLINT: the kit converts implicitly
  GFxString(const char* text, size_t length);
  GFxString(const GFxString& other);
  GFxString& operator=(const GFxString& other);
  ~GFxString();

  const char* ToCStr() const { return m_pData ? m_pData : ""; }
  size_t GetLength() const { return m_Length; }
  bool operator==(const GFxString& other) const;
  // Converts UTF-16 text (up to its terminator) to UTF-8.
  static GFxString FromWide(const char16_t* text);
  // The kit's Bernstein hash.
  static size_t BernsteinHashFunction(const void* data, size_t size, size_t seed = 5381);

 private:
  void Assign(const char* text, size_t length);
  char* m_pData = nullptr;
  size_t m_Length = 0;
};

// A growable wide (UTF-16) string that translators write into.
class GFxWStringBuffer {
 public:
  GFC_MEMORY_OPERATORS
  GFxWStringBuffer() = default;
  GFxWStringBuffer(const GFxWStringBuffer&) = delete;
  GFxWStringBuffer& operator=(const GFxWStringBuffer&) = delete;
  ~GFxWStringBuffer();
  void SetString(const char16_t* text, size_t length);
  void SetString(const char16_t* text);
  // Converts UTF-8 text to UTF-16.
  void SetUTF8(const char* text);
  const char16_t* ToWStr() const { return m_pText ? m_pText : u""; }
  size_t GetLength() const { return m_Length; }

 private:
  char16_t* m_pText = nullptr;
  size_t m_Length = 0;
};

// ---- Values and viewports ------------------------------------------------------------------------------

class GFxValue {
 public:
  enum ValueType {
    VT_Undefined = 0,
    VT_Null = 1,
    VT_Boolean = 2,
    VT_Number = 3,
    VT_String = 4,
    VT_StringW = 5,
    VT_ConvertBit = 0x10,
    VT_ConvertBoolean = VT_ConvertBit | VT_Boolean,
    VT_ConvertNumber = VT_ConvertBit | VT_Number,
    VT_ConvertString = VT_ConvertBit | VT_String,
    VT_ConvertStringW = VT_ConvertBit | VT_StringW,
  };
  GFxValue() = default;
  explicit GFxValue(ValueType type) : Type(type) {}
  explicit GFxValue(double number) : Type(VT_Number) { Value.NValue = number; }
  explicit GFxValue(bool b) : Type(VT_Boolean) { Value.BValue = b; }
  explicit GFxValue(const char* text) : Type(VT_String) { Value.pString = text; }
  explicit GFxValue(const char16_t* text) : Type(VT_StringW) { Value.pStringW = text; }

  ValueType GetType() const { return Type; }
  double GetNumber() const { return Value.NValue; }
  bool GetBool() const { return Value.BValue; }
  const char* GetString() const { return Value.pString; }
  const char16_t* GetStringW() const { return Value.pStringW; }

  ValueType Type = VT_Undefined;
  union {
    double NValue;
    bool BValue;
    const char* pString;
    const char16_t* pStringW;
  } Value{};
};

class GViewport {
 public:
  enum { View_IsRenderTexture = 0x1, View_AlphaComposite = 0x2 };
  GViewport() = default;
  GViewport(int bufferWidth, int bufferHeight, int left, int top, int width, int height, unsigned flags = 0)
      : BufferWidth(bufferWidth),
        BufferHeight(bufferHeight),
        Left(left),
        Top(top),
        Width(width),
        Height(height),
        ScissorLeft(left),
        ScissorTop(top),
        ScissorWidth(width),
        ScissorHeight(height),
        Flags(flags) {}

  int BufferWidth = 0, BufferHeight = 0;
  int Left = 0, Top = 0;
  int Width = 1, Height = 1;
  int ScissorLeft = 0, ScissorTop = 0, ScissorWidth = 0, ScissorHeight = 0;
  float Scale = 1.0f;
  float AspectRatio = 1.0f;
  unsigned Flags = 0;
};

// ---- Renderer types ------------------------------------------------------------------------------------

// 0xAARRGGBB.
struct GColor {
  GColor() = default;
  explicit GColor(uint32_t raw) : Raw(raw) {}
  GColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
      : Raw((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b) {}
  uint8_t GetRed() const { return uint8_t(Raw >> 16); }
  uint8_t GetGreen() const { return uint8_t(Raw >> 8); }
  uint8_t GetBlue() const { return uint8_t(Raw); }
  uint8_t GetAlpha() const { return uint8_t(Raw >> 24); }
  uint32_t Raw = 0;
};

struct GRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A 2×3 affine matrix: x' = M[0][0]x + M[0][1]y + M[0][2], y' = M[1][0]x + M[1][1]y + M[1][2].
class GMatrix2D {
 public:
  GMatrix2D() { SetIdentity(); }
  void SetIdentity();
  // This matrix becomes this × m: a point passes m first.
  GMatrix2D& Prepend(const GMatrix2D& m);
  // This matrix becomes m × this: a point passes this first.
  GMatrix2D& Append(const GMatrix2D& m);
  void Transform(float* x, float* y) const;
  static GMatrix2D Translation(float x, float y);
  static GMatrix2D Scaling(float sx, float sy);
  float M_[2][3];
};

// ---- Textures and images -------------------------------------------------------------------------------

class GImageBase {
 public:
  enum ImageFormat {
    Image_None = 0,
    Image_ARGB_8888 = 1,
    Image_RGB_888 = 2,
    Image_L_8 = 8,
    Image_A_8 = 9,
    Image_DXT1 = 10,
    Image_P_8 = 100,
  };
  virtual ~GImageBase() = default;
  // The data of one mip level: its size and where it starts (null past the last level).
  uint8_t* GetMipMapLevelData(unsigned level, unsigned* width, unsigned* height,
                              unsigned* size = nullptr) const;

  ImageFormat Format = Image_None;
  unsigned Width = 0, Height = 0, Pitch = 0;
  uint8_t* pData = nullptr;
  unsigned DataSize = 0;
  unsigned MipMapCount = 1;
};

// A decoded image owned through GMemory.
class GImage : public GRefCountBaseImpl, public GImageBase {
 public:
  // Null when the size is zero, too large or memory runs out. Only uncompressed formats.
  static GImage* CreateImage(ImageFormat format, unsigned width, unsigned height);
  // Decodes a JPEG file (baseline or progressive; grey becomes RGB) into Image_RGB_888; null on damage.
  static GImage* ReadJpeg(const void* data, size_t size);
  ~GImage() override;
};

class GTexture : public GRefCountBaseImpl {
 public:
  enum ChangeType { Change_DataChange = 0, Change_DataLost = 1, Change_TextureDestroyed = 2 };
  class ChangeHandler {
   public:
    virtual ~ChangeHandler() = default;
    virtual void OnChange(GRenderer* renderer, ChangeType type) = 0;
    virtual bool Recreate(GRenderer* renderer) = 0;
  };
  // A destination point and the source rectangle of the image written there (right and bottom excluded).
  struct UpdateRect {
    int DestX = 0, DestY = 0;
    int SrcLeft = 0, SrcTop = 0, SrcRight = 0, SrcBottom = 0;
  };
  // Slots in order.
  virtual bool InitTexture(GImageBase* image, int targetWidth = 0, int targetHeight = 0) = 0;
  virtual bool InitTextureFromFile(const char* fileName, int targetWidth = 0, int targetHeight = 0) = 0;
  virtual bool InitTexture(int width, int height, GImageBase::ImageFormat format, int mipMaps,
                           int targetWidth = 0, int targetHeight = 0) = 0;
  virtual void Update(int level, int n, const UpdateRect* rects, const GImageBase* image) = 0;
  virtual GRenderer* GetRenderer() const = 0;
  virtual bool IsDataValid() const = 0;
  virtual void* GetUserData() const = 0;
  virtual void SetUserData(void* data) = 0;
  virtual void AddChangeHandler(ChangeHandler* handler) = 0;
  virtual void RemoveChangeHandler(ChangeHandler* handler) = 0;
};

// What the kit asks of an image: its texture on a renderer and its size.
class GImageInfoBase : public GRefCountBaseImpl {
 public:
  virtual GTexture* GetTexture(GRenderer* renderer) = 0;
  virtual unsigned GetWidth() const = 0;
  virtual unsigned GetHeight() const = 0;
};

// An image info that is also the change handler of its texture.
class GImageInfoBaseImpl : public GImageInfoBase, public GTexture::ChangeHandler {
 public:
  void OnChange(GRenderer*, GTexture::ChangeType) override {}
  bool Recreate(GRenderer*) override { return false; }
};

// An image info over a decoded image; its texture is made on first request.
class GImageInfo : public GImageInfoBaseImpl {
 public:
  // Takes one reference to the image; with releaseImage the image is released once it is on a texture.
  GImageInfo(GImage* image, bool releaseImage);
  ~GImageInfo() override;
  GTexture* GetTexture(GRenderer* renderer) override;
  unsigned GetWidth() const override { return m_Width; }
  unsigned GetHeight() const override { return m_Height; }
  bool Recreate(GRenderer* renderer) override;
  GImage* GetImage() const { return m_pImage; }

 private:
  GImage* m_pImage;
  GTexture* m_pTexture = nullptr;
  unsigned m_Width, m_Height;
  bool m_bReleaseImage;
};

// ---- The renderer --------------------------------------------------------------------------------------

class GRendererEventHandler {
 public:
  enum EventType { Event_EndFrame = 0, Event_ReleaseResources = 1 };
  virtual ~GRendererEventHandler() = default;
  virtual void OnEvent(GRenderer* renderer, EventType type) = 0;
};

// The renderer the kit draws through; the engine's GX back end implements every slot.
class GRenderer : public GRefCountBaseImpl {
 public:
  enum VertexFormat {
    Vertex_None = 0,
    Vertex_XY16i = 1,
    Vertex_XY32f = 2,
    Vertex_XY16iC32 = 3,
    Vertex_XY16iCF32 = 4
  };
  enum IndexFormat { Index_None = 0, Index_16 = 1, Index_32 = 2 };
  enum BlendType {
    Blend_None = 0,
    Blend_Normal = 1,
    Blend_Layer = 2,
    Blend_Multiply = 3,
    Blend_Screen = 4,
    Blend_Lighten = 5,
    Blend_Darken = 6,
    Blend_Difference = 7,
    Blend_Add = 8,
    Blend_Subtract = 9,
    Blend_Invert = 10,
    Blend_Alpha = 11,
    Blend_Erase = 12,
    Blend_Overlay = 13,
    Blend_HardLight = 14,
    Blend_Count = 15,
  };
  enum SubmitMaskMode { Mask_Clear = 0, Mask_Increment = 1, Mask_Decrement = 2 };
  enum GouraudFillType {
    Gouraud_Color = 0,
    Gouraud_1Texture = 1,
    Gouraud_2Texture = 2,
    Gouraud_3Texture = 3
  };
  enum BitmapWrapMode { Wrap_Repeat = 0, Wrap_Clamp = 1 };
  enum BitmapSampleMode { Sample_Point = 0, Sample_Linear = 1 };
  enum ResizeImageType { ResizeRgbToRgb = 0, ResizeRgbaToRgba = 1, ResizeRgbToRgba = 2, ResizeGray = 3 };

  struct RenderCaps {
    unsigned CapBits = 0;
    unsigned VertexFormats = 0;
    unsigned BlendModes = 0;
    unsigned MaxTextureSize = 0;
  };
  struct Stats {
    unsigned Triangles = 0, Lines = 0, Primitives = 0;
  };
  // A colour transform: each channel times its multiplier plus its added term (0..255 scale).
  class Cxform {
   public:
    enum { R = 0, G = 1, B = 2, A = 3 };
    Cxform() { SetIdentity(); }
    void SetIdentity();
    GColor Transform(GColor c) const;
    float M_[4][2];  // [channel][0 multiply, 1 add]
  };
  struct FillTexture {
    GTexture* pTexture = nullptr;
    GMatrix2D TextureMatrix;
    BitmapWrapMode WrapMode = Wrap_Repeat;
    BitmapSampleMode SampleMode = Sample_Linear;
  };
  struct BitmapDesc {
    GRectF Coords;
    GRectF TextureCoords;
    GColor Color;
  };
  class CacheProvider;

  // Slots in order.
  virtual bool GetRenderCaps(RenderCaps* caps) = 0;
  virtual GTexture* CreateTexture() = 0;
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  virtual void BeginDisplay(GColor background, const GViewport& viewport, float x0, float x1, float y0,
                            float y1) = 0;
  virtual void EndDisplay() = 0;
  virtual void SetMatrix(const GMatrix2D& m) = 0;
  virtual void SetUserMatrix(const GMatrix2D& m) = 0;
  virtual void SetCxform(const Cxform& cx) = 0;
  virtual void PushBlendMode(BlendType mode) = 0;
  virtual void PopBlendMode() = 0;
  virtual void SetVertexData(const void* vertices, int count, VertexFormat format,
                             CacheProvider* cache = nullptr) = 0;
  virtual void SetIndexData(const void* indices, int count, IndexFormat format,
                            CacheProvider* cache = nullptr) = 0;
  virtual void ReleaseCachedData(void* data, int type) = 0;
  virtual void DrawIndexedTriList(int baseVertex, int minVertex, int vertexCount, int startIndex,
                                  int triangleCount) = 0;
  virtual void DrawLineStrip(int baseVertex, int lineCount) = 0;
  virtual void LineStyleDisable() = 0;
  virtual void LineStyleColor(GColor color) = 0;
  virtual void FillStyleDisable() = 0;
  virtual void FillStyleColor(GColor color) = 0;
  virtual void FillStyleBitmap(const FillTexture* fill) = 0;
  virtual void FillStyleGouraud(GouraudFillType type, const FillTexture* texture0,
                                const FillTexture* texture1, const FillTexture* texture2) = 0;
  virtual void DrawBitmaps(BitmapDesc* list, int listSize, int startIndex, int count, const GTexture* texture,
                           const GMatrix2D& m, CacheProvider* cache = nullptr) = 0;
  virtual void BeginSubmitMask(SubmitMaskMode mode) = 0;
  virtual void EndSubmitMask() = 0;
  virtual void DisableMask() = 0;
  virtual void GetRenderStats(Stats* stats, bool resetStats = false) = 0;
  virtual void ReleaseResources() = 0;
  virtual bool AddEventHandler(GRendererEventHandler* handler) = 0;
  virtual void RemoveEventHandler(GRendererEventHandler* handler) = 0;

  // Resizes 8-bit images by box filtering (each output pixel averages the source pixels it covers).
  // ResizeRgbToRgba fills alpha with 255. False for empty sizes or a pitch too small for its width.
  static bool ResizeImage(uint8_t* dst, int dstWidth, int dstHeight, int dstPitch, const uint8_t* src,
                          int srcWidth, int srcHeight, int srcPitch, ResizeImageType type);
};

// ---- States installed into a loader --------------------------------------------------------------------

class GFxState : public GRefCountBaseImpl {
 public:
  enum StateType {
    State_None = 0,
    State_RenderConfig = 1,
    State_Translator = 3,
    State_Log = 4,
    State_FileOpener = 10,
    State_ImageCreator = 12,
    State_FontLib = 18,
    State_FontMap = 20,
    State_Count = 32,
  };
  explicit GFxState(StateType type) : m_StateType(type) {}
  StateType GetStateType() const { return m_StateType; }

 private:
  StateType m_StateType;
};

class GFxRenderConfig : public GFxState {
 public:
  enum { RF_EdgeAA = 0x1, RF_StrokeHairline = 0x10 };
  GFxRenderConfig() : GFxState(State_RenderConfig) {}
  ~GFxRenderConfig() override;
  // Holds one reference to the renderer.
  void SetRenderer(GRenderer* renderer);
  GRenderer* GetRenderer() const { return m_pRenderer; }
  void SetRenderFlags(unsigned flags) { m_RenderFlags = flags; }
  unsigned GetRenderFlags() const { return m_RenderFlags; }
  // The tessellation tolerance in pixels, never below 0.000001.
  void SetMaxCurvePixelError(float error) { m_MaxCurvePixelError = error < 1e-6f ? 1e-6f : error; }
  float GetMaxCurvePixelError() const { return m_MaxCurvePixelError; }

 private:
  GRenderer* m_pRenderer = nullptr;
  unsigned m_RenderFlags = 0;
  float m_MaxCurvePixelError = 1.0f;
};

class GFxTranslator : public GFxState {
 public:
  enum { Cap_ReceiveHtml = 0x1, Cap_StripTrailingNewLines = 0x2, Cap_CustomWordWrapping = 0x4 };
  GFxTranslator() : GFxState(State_Translator) {}
  virtual unsigned GetCaps() const { return 0; }
  // True when key was translated into buffer.
  virtual bool Translate(GFxWStringBuffer* buffer, const char16_t* key) = 0;
};

class GFxLog : public GFxState {
 public:
  GFxLog() : GFxState(State_Log) {}
  virtual void LogMessageVarg(unsigned messageType, const char* format, va_list args) = 0;
  void LogMessage(unsigned messageType, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

// A file the kit reads; the engine serves movies from memory through it.
class GFile : public GRefCountBaseImpl {
 public:
  virtual const char* GetFilePath() = 0;
  virtual bool IsValid() = 0;
  virtual bool IsWritable() = 0;
  virtual int Tell() = 0;
  virtual int64_t LTell() = 0;
  virtual int GetLength() = 0;
  virtual int64_t LGetLength() = 0;
  virtual int GetErrorCode() = 0;
  virtual int Write(const uint8_t* buffer, int count) = 0;
  virtual int Read(uint8_t* buffer, int count) = 0;
  virtual int SkipBytes(int count) = 0;
  virtual int BytesAvailable() = 0;
  virtual bool Flush() = 0;
  virtual int Seek(int offset, int origin = 0) = 0;
  virtual int64_t LSeek(int64_t offset, int origin = 0) = 0;
  virtual bool ChangeSize(int newSize) = 0;
  virtual int CopyFromStream(GFile* stream, int byteSize) = 0;
  virtual bool Close() = 0;
};

class GFxFileOpener : public GFxState {
 public:
  GFxFileOpener() : GFxState(State_FileOpener) {}
  // A new counted file, or null. The stand-in's own opener has no file system: null.
  virtual GFile* OpenFile(const char*) { return nullptr; }
  virtual int64_t GetFileModifyTime(const char*) { return -1; }
};

struct GFxImageCreateInfo {
  enum InputType { Input_None = 0, Input_Image = 1, Input_File = 2 };
  InputType Type = Input_None;
  GImage* pImage = nullptr;         // Input_Image
  const char* pFileName = nullptr;  // Input_File
  GFxFileOpener* pFileOpener = nullptr;
};

class GFxImageCreator : public GFxState {
 public:
  GFxImageCreator() : GFxState(State_ImageCreator) {}
  // Input_Image: an image info over the image; Input_File: the file read through the opener and
  // decoded as JPEG; else null.
  virtual GImageInfoBase* CreateImage(const GFxImageCreateInfo& info);
};

class GFxFontMap : public GFxState {
 public:
  enum MapFontFlags { MFF_Original = 0, MFF_Normal = 1, MFF_Bold = 2, MFF_Italic = 3, MFF_BoldItalic = 4 };
  GFxFontMap() : GFxState(State_FontMap) {}
  ~GFxFontMap() override;
  // False when the name is already mapped or memory runs out.
  bool MapFont(const char* fontName, const char* newFontName, MapFontFlags flags = MFF_Original,
               float scaleFactor = 1.0f);
  // The font a name maps to, or null.
  const char* GetFontMapping(const char* fontName, MapFontFlags* flags = nullptr,
                             float* scale = nullptr) const;

 private:
  struct Entry {
    GFxString Name, Font;
    MapFontFlags Flags;
    float Scale;
  };
  Entry* m_pEntries = nullptr;
  unsigned m_Count = 0, m_Capacity = 0;
};

// ---- Bitmap fonts ---------------------------------------------------------------------------------------
// The stand-in draws no vector shapes, so a font movie carries its font as a picture of its glyphs (8-bit
// coverage, rendered by the tools with FreeType) in a tag of the stand-in's own, code 1001, little-endian:
// u16 font id; the name, zero-terminated; u16 pixel height (the em), u16 ascent, u16 descent; u16 picture
// width and u16 height (1 to 1024 each); u16 glyph count N; N glyph records of 14 bytes (u32 code point,
// strictly ascending; u16 x, u16 y, u8 width, u8 height, a rectangle inside the picture; s8 left and s8
// top, the picture's left edge and top row from the pen, y up; u16 advance in sixteenths of a pixel); u32
// size Z and Z bytes of zlib data that inflate to exactly the picture, rows from the top.
constexpr uint16_t GFx_BitmapFontTag = 1001;

// An image the movie takes from outside (an image file its exporter left beside it), in a tag of the
// stand-in's own, code 1002, little-endian: u16 character id, u16 width and u16 height in pixels, the
// file name, zero-terminated. The loader asks its image creator for the file when it makes the
// definition; a shape whose first fill is a clipped bitmap (fill type 0x41, u16 bitmap id and its matrix)
// of that id draws the image stretched over the shape's bounds.
constexpr uint16_t GFx_ExternalImageTag = 1002;

struct GFxBitmapGlyph {
  uint32_t Code = 0;
  uint16_t X = 0, Y = 0;
  uint8_t Width = 0, Height = 0;
  int8_t Left = 0, Top = 0;
  uint16_t Advance16 = 0;
};

class GFxBitmapFont : public GRefCountBaseImpl {
 public:
  GFC_MEMORY_OPERATORS
  GFxBitmapFont() = default;
  GFxBitmapFont(const GFxBitmapFont&) = delete;
  GFxBitmapFont& operator=(const GFxBitmapFont&) = delete;
  ~GFxBitmapFont() override;
  // The glyph of a code point, or null.
  const GFxBitmapGlyph* Find(uint32_t code) const;
  // The picture on a renderer's texture, made on first request (alpha only).
  GTexture* GetTexture(GRenderer* renderer) const {
    return m_pInfo ? m_pInfo->GetTexture(renderer) : nullptr;
  }

  GFxString Name;
  unsigned PixelHeight = 0, Ascent = 0, Descent = 0;
  unsigned Width = 0, Height = 0;
  GFxBitmapGlyph* pGlyphs = nullptr;
  unsigned GlyphCount = 0;
  GImageInfo* m_pInfo = nullptr;  // over the picture
};

// Reads the body of a bitmap-font tag; null when it is damaged or memory runs out.
GFxBitmapFont* GFx_ReadBitmapFont(const void* tag, size_t size);
// The font of a movie file: its first bitmap-font tag, or null (none, or a damaged file or tag).
GFxBitmapFont* GFx_ReadMovieFont(const void* data, size_t size);

class GFxFontLib : public GFxState {
 public:
  GFxFontLib() : GFxState(State_FontLib) {}
  ~GFxFontLib() override;
  // Keeps a reference to the font of a movie, which text fields may use. The library holds the font, not
  // the movie: a font movie loaded while its library is installed holds the library, and the two would
  // otherwise keep each other (and the render configuration) alive for good.
  void AddFontsFrom(GFxMovieDef* def, bool pin = false);
  unsigned GetMovieCount() const { return m_Count; }
  // The first bitmap font of the movies (null when none carries one), and the first of them that has a
  // code point's glyph (with the glyph), or null.
  const GFxBitmapFont* FirstBitmapFont() const;
  const GFxBitmapFont* FindGlyph(uint32_t code, const GFxBitmapGlyph** glyph) const;

 private:
  GFxBitmapFont** m_pFonts = nullptr;  // one a movie, null for a movie without a font
  unsigned m_Count = 0, m_Capacity = 0;
};

class GFxFontCacheManager {
 public:
  void SetMaxRasterScale(float scale) { m_MaxRasterScale = scale; }
  float GetMaxRasterScale() const { return m_MaxRasterScale; }

 private:
  float m_MaxRasterScale = 1.0f;
};

// Started by a movie's sound tag with the sound's id; the stand-in never calls it (no tags are played).
extern void (*gs_pfnPlaySoundEventFunction)(int soundId);
// The kit's debug build switch; the engine clears it.
extern int GFx_Compile_with_GFC_BUILD_DEBUG;

// ---- Loader, movies and views --------------------------------------------------------------------------

class GFxLoader {
 public:
  GFC_MEMORY_OPERATORS
  GFxLoader(GFxFileOpener* opener = nullptr, unsigned flags = 0);
  GFxLoader(const GFxLoader&) = delete;
  GFxLoader& operator=(const GFxLoader&) = delete;
  ~GFxLoader();

  // Holds one reference to the state (null clears the kind). Kinds out of range are ignored.
  void SetState(GFxState::StateType kind, GFxState* state);
  GFxState* GetState(GFxState::StateType kind) const;
  GFxFontCacheManager* GetFontCacheManager() { return &m_FontCacheManager; }
  // Opens the file through the installed opener and reads its header; a counted definition, or null
  // when there is no opener, no file, or the header is damaged.
  GFxMovieDef* CreateMovie(const char* fileName, unsigned loadFlags = 0);

 private:
  GFxState* m_pStates[GFxState::State_Count] = {};
  GFxFontCacheManager m_FontCacheManager;
};

class GFxMovieDef : public GFxResource {
 public:
  virtual float GetFrameRate() const = 0;
  virtual unsigned GetFrameCount() const = 0;
  virtual unsigned GetVersion() const = 0;
  virtual float GetWidth() const = 0;
  virtual float GetHeight() const = 0;
  virtual GColor GetBackgroundColor() const = 0;
  virtual const char* GetFileURL() const = 0;
  // A counted view, or null when memory runs out.
  virtual GFxMovieView* CreateInstance(bool initFirstFrame = false) = 0;
  // The stand-in's own: the bitmap font a font movie carries, or null.
  virtual const GFxBitmapFont* GetBitmapFont() const { return nullptr; }
};

class GFxMovieView : public GRefCountBaseImpl {
 public:
  enum PlayState { State_Playing = 0, State_Stopped = 1 };
  enum SetVarType { SV_Normal = 0, SV_Sticky = 1, SV_Permanent = 2 };
  enum ScaleModeType { SM_NoScale = 0, SM_ShowAll = 1, SM_ExactFit = 2, SM_NoBorder = 3 };

  virtual GFxMovieDef* GetMovieDef() const = 0;
  virtual void SetViewport(const GViewport& viewport) = 0;
  virtual void GetViewport(GViewport* viewport) const = 0;
  virtual void SetViewScaleMode(ScaleModeType mode) = 0;
  virtual ScaleModeType GetViewScaleMode() const = 0;
  virtual void SetBackgroundAlpha(float alpha) = 0;
  virtual float GetBackgroundAlpha() const = 0;
  virtual void SetPlayState(PlayState state) = 0;
  virtual PlayState GetPlayState() const = 0;
  // Zero-based; loops back to frame 0 after the last frame.
  virtual unsigned GetCurrentFrame() const = 0;
  virtual void GotoFrame(unsigned frame) = 0;
  // Steps the frame cursor by whole frame times of the movie while playing; the rest is kept.
  // Returns the time until the next frame is due.
  virtual float Advance(float deltaSeconds, unsigned frameCatchUpCount = 0) = 0;
  // Draws through the loader's render configuration: the background (times the background alpha), then
  // the placed shapes and text fields by depth (a text's glyphs as bitmaps of the font library's bitmap
  // fonts, or as solid runs of the host's dot font without one).
  virtual void Display() = 0;
  // Stores a copy of the value (strings copied). False for an empty path or a value without type.
  virtual bool SetVariable(const char* path, const GFxValue& value, SetVarType setType = SV_Sticky) = 0;
  // The value of a path; a convert type in *value asks for that type. A string answer stays valid until
  // the next call on this view that sets or reads a variable. False (undefined) when absent or not
  // convertible.
  virtual bool GetVariable(GFxValue* value, const char* path) const = 0;
};

// ---- Movie headers --------------------------------------------------------------------------------------

// A solid shape placed on the first frame, drawn as its bounds in its first solid fill colour.
// A shape placed on the first frame, drawn as its bounds: filled in its first fill style (a solid colour; a
// clipped bitmap; a linear gradient, drawn from its first colour at the top to its last at the bottom, the
// gradient's matrix not kept) and outlined in its first line style's colour, one pixel wide. A placement
// with a clip depth makes the shape a mask: it is not drawn, and what is placed above it up to that depth
// shows only inside it. A placement with a blend mode (the third placement tag) draws the shape in it.
struct GFxPlacedShape {
  unsigned Depth = 0;
  GRectF Bounds;  // twips, after the placement's scale and translation
  GColor Color;
  uint16_t BitmapId = 0;  // non-zero: filled with that external image instead of the colour
  bool Filled = true;
  bool Gradient = false;
  GColor GradientEnd;
  bool HasLine = false;
  GColor LineColor;
  unsigned ClipDepth = 0;  // non-zero: a mask up to this depth
  unsigned BlendMode = 0;  // GRenderer::BlendType; 0 and 1 draw normally
};

// An image of the movie: external (tag 1002), or a JPEG inside an uncompressed movie (tag 21, the
// character id and the JPEG's bytes), decoded when the definition is made.
struct GFxExternalImage {
  enum { MaxFileName = 128 };
  uint16_t Id = 0;
  unsigned Width = 0, Height = 0;
  char FileName[MaxFileName] = {};  // cut to fit
  bool Jpeg = false;
  size_t JpegOffset = 0, JpegSize = 0;  // in the file
};

// A text field placed on the first frame. It shows the view's variable of its name when that is set, else
// its initial text, at its font height.
struct GFxPlacedText {
  enum Align { Align_Left = 0, Align_Right = 1, Align_Center = 2, Align_Justify = 3 };
  enum { MaxVariable = 64, MaxText = 256 };
  unsigned Depth = 0;
  GRectF Bounds;  // twips, after the placement's scale and translation
  GColor Color = GColor(0, 0, 0, 255);
  float FontHeight = 240;  // twips, after the placement's vertical scale
  unsigned Alignment = Align_Left;
  bool WordWrap = false;
  char Variable[MaxVariable] = {};  // cut to fit
  char InitialText[MaxText] = {};   // UTF-8, cut to fit
};

// What a movie file's header gives. Frame rate in frames a second (8.8 fixed point in the file).
struct GFxMovieHeader {
  enum { MaxShapes = 32, MaxTexts = 16, MaxImages = 4 };
  unsigned Version = 0;
  bool Compressed = false;
  uint32_t FileLength = 0;
  float Width = 0, Height = 0;  // pixels (the stage rectangle in twips / 20)
  float FrameRate = 0;
  unsigned FrameCount = 0;
  bool HasBackground = false;
  GColor Background;
  bool HasBitmapFont = false;  // a bitmap-font tag is among the tags
  // Shapes placed before the first frame ends, by depth (later placements at a depth replace earlier
  // ones); further shapes are not kept.
  GFxPlacedShape Shapes[MaxShapes];
  unsigned ShapeCount = 0;
  // Text fields placed before the first frame ends, by depth, as the shapes (a placement at a depth takes
  // the place of a shape or text there).
  GFxPlacedText Texts[MaxTexts];
  unsigned TextCount = 0;
  // External images defined before the first frame ends; further ones are not kept.
  GFxExternalImage Images[MaxImages];
  unsigned ImageCount = 0;
};

// Reads "FWS" or "CWS" (zlib) files: the stage rectangle, frame rate, frame count, the first
// background tag and the solid shapes and text fields placed on the first frame. False for a damaged file:
// bad signature, stated length not matching the bytes, a zlib error, a header cut short, a zero frame rate,
// or a tag running past the end.
bool GFx_ReadMovieHeader(const void* data, size_t size, GFxMovieHeader* header);
