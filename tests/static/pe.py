"""A small reader of 32-bit PE files, standard library only.

It reads what the static checks look at and nothing more: the COFF and
optional headers, the data directories, the import table, and the resource
tree with the formats inside it (string table blocks, a standard dialog
template, an icon group, a version block). Every read is bounds-checked: a
damaged file raises PeError instead of giving a wrong answer.
"""

import struct

# Data directory indexes.
DIR_EXPORT = 0
DIR_IMPORT = 1
DIR_RESOURCE = 2
DIR_EXCEPTION = 3
DIR_BASERELOC = 5
DIR_LOAD_CONFIG = 10
DIR_TLS = 9
DIR_BOUND_IMPORT = 11
DIR_DELAY_IMPORT = 13

# Resource types.
RT_ICON = 3
RT_DIALOG = 5
RT_STRING = 6
RT_GROUP_ICON = 14
RT_VERSION = 16


class PeError(Exception):
    pass


def _unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise PeError("read of %d bytes at 0x%x is outside the data" % (size, offset))
    return struct.unpack_from(fmt, data, offset)


def _align4(offset):
    return (offset + 3) & ~3


def read_utf16z(data, offset):
    """A zero-terminated UTF-16LE text at offset: (text, offset after the zero)."""
    end = offset
    while True:
        (unit,) = _unpack("<H", data, end)
        if unit == 0:
            return data[offset:end].decode("utf-16-le"), end + 2
        end += 2


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        (pe_offset,) = _unpack("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe_offset + 4
        (self.machine, section_count, self.time_stamp, _, _, optional_size,
         self.characteristics) = _unpack("<HHIIIHH", data, coff)
        optional = coff + 20
        (self.magic,) = _unpack("<H", data, optional)
        (self.entry_point,) = _unpack("<I", data, optional + 16)
        if self.magic != 0x10B:
            # Only the PE32 layout is read; the caller checks the magic.
            self.sections = []
            self.directories = []
            return
        (self.image_base, self.section_alignment, self.file_alignment,
         self.major_os_version, self.minor_os_version, _, _,
         self.major_subsystem_version, self.minor_subsystem_version) = _unpack(
            "<IIIHHHHHH", data, optional + 28)
        (self.image_size, self.headers_size, self.checksum, self.subsystem,
         self.dll_characteristics) = _unpack("<IIIHH", data, optional + 56)
        (directory_count,) = _unpack("<I", data, optional + 92)
        self.directories = [
            _unpack("<II", data, optional + 96 + 8 * i) for i in range(min(directory_count, 16))]
        self.sections = []
        first_section = optional + optional_size
        for i in range(section_count):
            at = first_section + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
            virtual_size, virtual_address, raw_size, raw_offset = _unpack("<IIII", data, at + 8)
            self.sections.append((name, virtual_address, max(virtual_size, raw_size),
                                  raw_offset, raw_size))

    def directory(self, index):
        """(rva, size) of a data directory; (0, 0) when the file has none."""
        if index < len(self.directories):
            return self.directories[index]
        return (0, 0)

    def offset_of(self, rva):
        for _, address, size, raw_offset, raw_size in self.sections:
            if address <= rva < address + size:
                if rva - address >= raw_size:
                    raise PeError("rva 0x%x lies in uninitialised data" % rva)
                return raw_offset + (rva - address)
        raise PeError("rva 0x%x is in no section" % rva)

    def read_cstring(self, rva):
        start = self.offset_of(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise PeError("unterminated text at rva 0x%x" % rva)
        return self.data[start:end].decode("latin-1")

    def section_of(self, rva):
        """The name of the section that holds rva, or None."""
        for name, address, size, _, _ in self.sections:
            if address <= rva < address + size:
                return name
        return None

    def relocations(self):
        """[(rva, type), ...] of every base relocation, padding entries left out."""
        rva, size = self.directory(DIR_BASERELOC)
        if rva == 0:
            return []
        at = self.offset_of(rva)
        end = at + size
        found = []
        while at < end:
            page, block_size = _unpack("<II", self.data, at)
            if block_size < 8 or block_size % 2 or at + block_size > end:
                raise PeError("relocation block at 0x%x has a bad size" % at)
            for i in range((block_size - 8) // 2):
                (entry,) = _unpack("<H", self.data, at + 8 + 2 * i)
                kind, offset = entry >> 12, entry & 0xFFF
                if kind != 0:  # 0 pads a block to four bytes
                    found.append((page + offset, kind))
            at += block_size
        return found

    def imports(self):
        """[(dll name, [function name, or ordinal number]), ...] in table order."""
        rva, size = self.directory(DIR_IMPORT)
        if rva == 0:
            return []
        result = []
        at = self.offset_of(rva)
        while True:
            lookup, _, _, name_rva, address_table = _unpack("<IIIII", self.data, at)
            if name_rva == 0 and lookup == 0 and address_table == 0:
                return result
            thunk = self.offset_of(lookup if lookup != 0 else address_table)
            functions = []
            while True:
                (entry,) = _unpack("<I", self.data, thunk)
                if entry == 0:
                    break
                if entry & 0x80000000:
                    functions.append(entry & 0xFFFF)
                else:
                    functions.append(self.read_cstring(entry + 2))
                thunk += 4
            result.append((self.read_cstring(name_rva), functions))
            at += 20

    def exports(self):
        """The names this file exports, in table order."""
        rva, _ = self.directory(DIR_EXPORT)
        if rva == 0:
            return []
        at = self.offset_of(rva)
        fields = _unpack("<IIHHIIIIIII", self.data, at)
        name_count, names_rva = fields[7], fields[9]
        names = []
        for i in range(name_count):
            (name_rva,) = _unpack("<I", self.data, self.offset_of(names_rva) + 4 * i)
            names.append(self.read_cstring(name_rva))
        return names

    def resources(self):
        """[(type, name, language, data bytes), ...]; a named entry gives a str."""
        rva, _ = self.directory(DIR_RESOURCE)
        if rva == 0:
            return []
        base = self.offset_of(rva)
        found = []
        self._walk(base, 0, [], found)
        return found

    def _walk(self, base, offset, path, found):
        if len(path) > 3:
            raise PeError("resource tree deeper than three levels")
        _, _, _, _, named, numbered = _unpack("<IIHHHH", self.data, base + offset)
        for i in range(named + numbered):
            name, target = _unpack("<II", self.data, base + offset + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                (length,) = _unpack("<H", self.data, at)
                key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            else:
                key = name
            if target & 0x80000000:
                self._walk(base, target & 0x7FFFFFFF, path + [key], found)
            elif len(path) != 2:
                raise PeError("resource data at level %d" % len(path))
            else:
                data_rva, size, _, _ = _unpack("<IIII", self.data, base + target)
                start = self.offset_of(data_rva)
                if start + size > len(self.data):
                    raise PeError("resource data runs past the end of the file")
                found.append((path[0], path[1], key, self.data[start:start + size]))


def read_pe(path):
    with open(path, "rb") as f:
        return PeFile(f.read())


def string_table(resources):
    """{id: text} of every non-empty string in the RT_STRING blocks."""
    table = {}
    for kind, block, _, data in resources:
        if kind != RT_STRING:
            continue
        at = 0
        for index in range(16):
            (length,) = _unpack("<H", data, at)
            text = data[at + 2:at + 2 + 2 * length]
            if len(text) != 2 * length:
                raise PeError("string block %d is cut short" % block)
            if length:
                table[(block - 1) * 16 + index] = text.decode("utf-16-le")
            at += 2 + 2 * length
    return table


def _sz_or_ord(data, offset):
    """A name-or-ordinal field: (int ordinal, or str, or None when empty; next offset)."""
    (first,) = _unpack("<H", data, offset)
    if first == 0:
        return None, offset + 2
    if first == 0xFFFF:
        (ordinal,) = _unpack("<H", data, offset + 2)
        return ordinal, offset + 4
    return read_utf16z(data, offset)


def dialog_template(data):
    """A standard (DLGTEMPLATE) dialog as a dict; raises PeError on DLGTEMPLATEEX."""
    signature = _unpack("<HH", data, 0)
    if signature == (1, 0xFFFF):
        raise PeError("an extended dialog template (DLGTEMPLATEEX)")
    style, ext_style, count, x, y, cx, cy = _unpack("<IIHhhhh", data, 0)
    menu, at = _sz_or_ord(data, 18)
    window_class, at = _sz_or_ord(data, at)
    caption, at = read_utf16z(data, at)
    dialog = {"style": style, "ext_style": ext_style, "rect": (x, y, cx, cy),
              "menu": menu, "class": window_class, "caption": caption, "font": None}
    if style & 0x40:  # DS_SETFONT
        (points,) = _unpack("<H", data, at)
        face, at = read_utf16z(data, at + 2)
        dialog["font"] = (points, face)
    controls = []
    for _ in range(count):
        at = _align4(at)
        c_style, c_ext_style, cx_, cy_, cw, ch, c_id = _unpack("<IIhhhhH", data, at)
        c_class, at = _sz_or_ord(data, at + 18)
        c_text, at = _sz_or_ord(data, at)
        if c_text is None:
            c_text = ""
        (extra,) = _unpack("<H", data, at)
        at += 2 + extra
        controls.append({"id": c_id, "class": c_class, "text": c_text, "style": c_style,
                         "ext_style": c_ext_style, "rect": (cx_, cy_, cw, ch),
                         "extra": extra})
    dialog["controls"] = controls
    return dialog


def icon_group(data):
    """[(width, height, colours, planes, bits per pixel, bytes, icon id), ...]."""
    reserved, kind, count = _unpack("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise PeError("not an icon group")
    entries = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, icon_id = _unpack("<BBBBHHIH", data, 6 + 14 * i)
        entries.append((w or 256, h or 256, colours, planes, bits, size, icon_id))
    return entries


def version_node(data, offset=0):
    """One node of a version block: (key, value type, value bytes, children)."""
    length, value_length, value_type = _unpack("<HHH", data, offset)
    if length < 6 or offset + length > len(data):
        raise PeError("version node at 0x%x has a bad length" % offset)
    key, at = read_utf16z(data, offset + 6)
    at = _align4(at)
    # A text value counts its length in characters, a binary one in bytes.
    value_size = value_length * 2 if value_type == 1 else value_length
    value = data[at:at + value_size]
    at = _align4(at + value_size)
    children = []
    end = offset + length
    while at < end:
        child = version_node(data, at)
        children.append(child)
        (child_length,) = _unpack("<H", data, at)
        at = _align4(at + child_length)
    return key, value_type, value, children
