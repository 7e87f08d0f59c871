/*
 * Parses a collision mesh in a fixed order: header, layout check, vertices, vectors, faces, cell
 * lists. The layout check comes before the tables because it proves that the counts fit the data
 * and fills the record ranges. The face and cell readers then use those ranges to turn byte
 * offsets into list indices. The first check that fails throws, and readCls() turns that into an
 * empty result.
 */
#include "data/cls_file.h"

namespace zimbrel::data {

namespace {

constexpr std::uint64_t kClsHeaderSize = 100;
constexpr std::uint32_t kSecondWord = 0x01000000;
constexpr std::uint32_t kVertOff = 100;
constexpr std::uint64_t kVec3Size = 12;
constexpr std::uint64_t kFaceSize = 68;
constexpr std::uint64_t kCellSize = 8;

// Accepts zero or printable ASCII, 0x20 to 0x7E.
bool attrByteOk(std::uint8_t b) { return b == 0 || (b >= 0x20 && b <= 0x7E); }

// One table of fixed-size records inside the file: turns an offset into an index.
struct RecordRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // exclusive
    std::uint64_t size = 1;
    // An offset must hit the start of a record. With start 100 and size 12, offset 124 is record
    // 2, while 130 lies inside a record and is refused.
    bool contains(std::uint64_t offset) const {
        return offset >= start && offset < end && (offset - start) % size == 0;
    }
    // Call after contains(): an offset below start would wrap, and one inside a record would round
    // down.
    std::uint32_t index(std::uint64_t offset) const { return static_cast<std::uint32_t>((offset - start) / size); }
};

class ClsParser {
public:
    explicit ClsParser(DataSpan bytes) : bytes_(bytes) {}

    // The result is moved out at the end, so a parser serves one call.
    ClsFile parse() {
        if (bytes_.size() < kClsHeaderSize) throw FormatError("CLS too short");
        readHeader();
        checkLayout();
        cls_.vertices = readVec3s(vertices_.start, cls_.vertexCount);
        cls_.vectors = readVec3s(vectors_.start, cls_.vectorCount);
        readFaces();
        readCells();
        return std::move(cls_);
    }

private:
    void readHeader() {
        if (bytes_.u32(0) != 0 || bytes_.u32(4) != kSecondWord || bytes_.u32(8) != kVertOff)
            throw FormatError("bad CLS header");
        cls_.vertexCount = bytes_.u32(12);
        vecOff_ = bytes_.u32(16);
        cls_.vectorCount = bytes_.u32(20);
        faceOff_ = bytes_.u32(24);
        cls_.faceCount = bytes_.u32(28);
        cls_.cornerMin = readVec3(32);
        cls_.cornerMax = readVec3(44);
        cellOff_ = bytes_.u32(56);
        cls_.cellCount = bytes_.u32(60);
        cls_.cellSizeX = bytes_.f32(64);
        cls_.cellSizeY = bytes_.f32(68);
        cls_.cellSizeZ = bytes_.f32(72);
        cls_.nx = bytes_.i32(76);
        cls_.ny = bytes_.i32(80);
        cls_.nz = bytes_.i32(84);
        cls_.originX = bytes_.i32(88);
        cls_.originY = bytes_.i32(92);
        cls_.originZ = bytes_.i32(96);
    }

    void checkLayout() {
        // The sums run in 64 bits, so 32-bit counts cannot wrap them. With 2 vertices and 2
        // vectors, the vectors start at 124 and end at 148, and rounding up to 16 puts the faces
        // at 160 after 12 zero bytes.
        const std::uint64_t vectorsAt = kVertOff + kVec3Size * cls_.vertexCount;
        if (vecOff_ != vectorsAt) throw FormatError("CLS vecOff");
        const std::uint64_t vectorsEnd = vectorsAt + kVec3Size * cls_.vectorCount;
        const std::uint64_t facesAt = (vectorsEnd + 15) & ~std::uint64_t{15};
        if (faceOff_ != facesAt) throw FormatError("CLS faceOff");
        // This bounds the vertex and vector tables too, as both end at or before faceOff; their
        // reserve() calls depend on it.
        if (faceOff_ > bytes_.size()) throw FormatError("CLS truncated before faces");
        for (std::uint64_t at = vectorsEnd; at < faceOff_; ++at)
            if (bytes_.u8(at) != 0) throw FormatError("CLS non-zero pad before faces");
        const std::uint64_t facesEnd = facesAt + kFaceSize * cls_.faceCount;
        if (cellOff_ != facesEnd) throw FormatError("CLS cellOff");
        // The three counts are 32-bit each: their product needs more than 64 bits.
        const unsigned __int128 gridCells = static_cast<unsigned __int128>(static_cast<std::uint32_t>(cls_.nx)) *
                                            static_cast<std::uint32_t>(cls_.ny) *
                                            static_cast<std::uint32_t>(cls_.nz);
        if (gridCells != cls_.cellCount) throw FormatError("CLS grid dims != cellCount");
        // The grid is a single layer in y, so the cell count comes down to nx times nz.
        if (cls_.ny != 1 || cls_.originY != 0) throw FormatError("CLS ny/originY");
        cellTableEnd_ = std::uint64_t{cellOff_} + kCellSize * cls_.cellCount;
        // The faces end where the cell table starts, so this check also covers the face table and
        // bounds both later reserve() calls.
        if (cellTableEnd_ > bytes_.size()) throw FormatError("CLS truncated before cell table end");

        vertices_ = {kVertOff, vectorsAt, kVec3Size};
        vectors_ = {vectorsAt, vectorsEnd, kVec3Size};
        faces_ = {facesAt, facesEnd, kFaceSize};
    }

    ClsVec3 readVec3(std::uint64_t at) const { return {bytes_.f32(at), bytes_.f32(at + 4), bytes_.f32(at + 8)}; }

    std::vector<ClsVec3> readVec3s(std::uint64_t at, std::uint32_t count) const {
        std::vector<ClsVec3> list;
        list.reserve(count);  // inside the data: checked against faceOff above
        for (std::uint64_t i = 0; i < count; ++i) list.push_back(readVec3(at + kVec3Size * i));
        return list;
    }

    // Face normals and both edge vectors come from the same vector table; the message tells which
    // field failed.
    std::uint32_t vectorIndex(std::uint32_t offset, const char* message) const {
        if (!vectors_.contains(offset)) throw FormatError(message);
        return vectors_.index(offset);
    }

    void readFaces() {
        cls_.faces.reserve(cls_.faceCount);
        for (std::uint64_t i = 0; i < cls_.faceCount; ++i) cls_.faces.push_back(readFace(faces_.start + kFaceSize * i));
    }

    // The 68-byte record holds the type at 0, attributes at 1 to 7, a zero word at 8, the normal
    // at 12, three corners from 16, three 12-byte edge groups from 28 and a zero word at 64.
    ClsFace readFace(std::uint64_t at) const {
        ClsFace face;
        face.type = static_cast<char>(bytes_.u8(at));
        if (face.type != 'F' && face.type != 'L' && face.type != 'W') throw FormatError("CLS face type");
        for (unsigned b = 0; b < 7; ++b) {
            const std::uint8_t c = bytes_.u8(at + 1 + b);
            if (!attrByteOk(c)) throw FormatError("CLS face attr");
            face.attr[b] = static_cast<char>(c);
        }
        face.attr[7] = 0;
        if (bytes_.u32(at + 8) != 0 || bytes_.u32(at + 64) != 0) throw FormatError("CLS face runtime fields");
        face.normal = vectorIndex(bytes_.u32(at + 12), "CLS face normal ptr");
        for (unsigned e = 0; e < 3; ++e) {
            const std::uint32_t corner = bytes_.u32(at + 16 + 4 * e);
            if (!vertices_.contains(corner)) throw FormatError("CLS face vertex ptr");
            face.corners[e] = vertices_.index(corner);
            // Edge 2 starts at byte 52 of the record, with its neighbour word at byte 60.
            const std::uint64_t edge = at + 28 + 12 * e;
            face.vecA[e] = vectorIndex(bytes_.u32(edge), "CLS face edge vecA");
            face.vecB[e] = vectorIndex(bytes_.u32(edge + 4), "CLS face edge vecB");
            const std::uint32_t neighbour = bytes_.u32(edge + 8);
            // Zero cannot be confused with a real face, because the face table starts at 112 or
            // later.
            if (neighbour == 0) {
                face.neighbour[e] = -1;
            } else {
                if (!faces_.contains(neighbour)) throw FormatError("CLS face neighbour ptr");
                face.neighbour[e] = static_cast<std::int32_t>(faces_.index(neighbour));
            }
        }
        return face;
    }

    void readCells() {
        cls_.cells.reserve(cls_.cellCount);  // the cell table lies inside the data
        // Non-empty lists must follow the cell table without gaps, in cell order. If the table
        // ends at 1000 and the first list has 3 faces, the next list must start at 1012.
        std::uint64_t listAt = cellTableEnd_;
        for (std::uint64_t i = 0; i < cls_.cellCount; ++i) {
            const std::uint32_t offset = bytes_.u32(cellOff_ + kCellSize * i);
            const std::uint32_t count = bytes_.u32(cellOff_ + kCellSize * i + 4);
            // An empty cell leaves listAt alone, so the next list still has to start where the
            // previous one ended.
            if (offset == 0) {
                if (count != 0) throw FormatError("CLS empty cell with count");
                cls_.cells.push_back({0, 0});
                continue;
            }
            if (offset != listAt)
                throw FormatError("CLS cell list offset " + dataHexOffset(offset) + " != " + dataHexOffset(listAt));
            // The whole list is checked before its first entry is read; the product is 64-bit
            // because count may use all 32 bits.
            if (!bytes_.has(offset, 4 * std::uint64_t{count})) throw FormatError("CLS cell list truncated");
            // The start index is taken before the entries are appended, so it points at this
            // cell's first face.
            cls_.cells.push_back({static_cast<std::uint32_t>(cls_.faceIndices.size()), count});
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::uint32_t face = bytes_.u32(offset + 4 * k);
                if (!faces_.contains(face)) throw FormatError("CLS cell face ptr");
                cls_.faceIndices.push_back(faces_.index(face));
            }
            listAt += 4 * std::uint64_t{count};
        }
        // Bytes after this point are not examined.
        cls_.dataEnd = listAt;
    }

    DataSpan bytes_;
    ClsFile cls_;
    std::uint32_t vecOff_ = 0, faceOff_ = 0, cellOff_ = 0;
    std::uint64_t cellTableEnd_ = 0;
    RecordRange vertices_, vectors_, faces_;
};

}  // namespace

std::optional<ClsFile> readCls(DataSpan bytes, std::string* error) {
    return runReader(error, [&] { return ClsParser(bytes).parse(); });
}

}  // namespace zimbrel::data
