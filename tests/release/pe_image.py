"""Reads what a loader reads from a PE file, 32-bit (PE32) or 64-bit
(PE32+): headers, sections, imports, exports, the TLS directory's callbacks
and the version resource."""

import struct


class PeError(Exception):
    pass


class PeImage:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise PeError(f"{path}: no MZ header")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise PeError(f"{path}: no PE signature")
        (self.machine, sections, self.timestamp, self.symbol_table, self.symbol_count,
         optional_size, self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic not in (0x10B, 0x20B):
            raise PeError(f"{path}: optional header magic {magic:#x}, neither PE32 nor PE32+")
        # PE32+ widens the image base and the sizes before the directories.
        self.pe32_plus = magic == 0x20B
        self.pointer_size = 8 if self.pe32_plus else 4
        if self.pe32_plus:
            self.image_base = struct.unpack_from("<Q", d, opt + 24)[0]
        else:
            self.image_base = struct.unpack_from("<I", d, opt + 28)[0]
        wide = 16 if self.pe32_plus else 0
        os_major, os_minor = struct.unpack_from("<HH", d, opt + 40)
        sub_major, sub_minor = struct.unpack_from("<HH", d, opt + 48)
        self.os_version = (os_major, os_minor)
        self.subsystem_version = (sub_major, sub_minor)
        self.dll_characteristics = struct.unpack_from("<H", d, opt + 70)[0]
        count = struct.unpack_from("<I", d, opt + 92 + wide)[0]
        self.directories = [struct.unpack_from("<II", d, opt + 96 + wide + 8 * i)
                            for i in range(count)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((self._section_name(name), va, max(vsize, rsize), raw, rsize))

    def _section_name(self, raw):
        name = raw.rstrip(b"\0").decode()
        if not name.startswith("/"):
            return name
        # "/N": offset N into the string table, which follows the symbols.
        start = self.symbol_table + 18 * self.symbol_count + int(name[1:])
        return self.data[start:self.data.index(b"\0", start)].decode()

    def section(self, name):
        """The raw bytes of the first section called `name`, or None."""
        for section_name, _, _, raw, rsize in self.sections:
            if section_name == name:
                return self.data[raw:raw + rsize]
        return None

    def offset(self, rva):
        for _, va, size, raw, rsize in self.sections:
            if va <= rva < va + size:
                if rva - va >= rsize:
                    raise PeError(f"RVA {rva:#x} lies in uninitialised data")
                return raw + rva - va
        raise PeError(f"RVA {rva:#x} is in no section")

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def u16(self, rva):
        return struct.unpack_from("<H", self.data, self.offset(rva))[0]

    def pointer(self, rva):
        """A pointer-sized word: 4 bytes in PE32, 8 in PE32+."""
        form = "<Q" if self.pe32_plus else "<I"
        return struct.unpack_from(form, self.data, self.offset(rva))[0]

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def section_names(self):
        return [s[0] for s in self.sections]

    def imports(self):
        """{dll name: [function name or "#ordinal", ...]} in table order; the
        entries of two descriptors of one DLL in one list."""
        rva, size = self.directories[1]
        result = {}
        if size == 0:
            return result
        while True:
            lookup, _, _, name, first = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if name == 0:
                return result
            names = []
            entry = lookup or first
            by_ordinal = 1 << (8 * self.pointer_size - 1)
            while (value := self.pointer(entry)) != 0:
                names.append(f"#{value & 0xFFFF}" if value & by_ordinal
                             else self.text((value & 0x7FFFFFFF) + 2))
                entry += self.pointer_size
            result.setdefault(self.text(name), []).extend(names)
            rva += 20

    def exports(self):
        """(ordinal base, {name: ordinal}, number of address table entries)."""
        rva, size = self.directories[0]
        if size == 0:
            return 0, {}, 0
        (_, _, _, _, _, base, functions, names, _, name_table,
         ordinal_table) = struct.unpack_from("<IIHHIIIIIII", self.data, self.offset(rva))
        named = {self.text(self.u32(name_table + 4 * i)): base + self.u16(ordinal_table + 2 * i)
                 for i in range(names)}
        return base, named, functions

    def _resource(self, rva, type_id):
        """(data RVA, size) of the first resource of `type_id`, or None."""
        base = self.directories[2][0]

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, self.offset(directory) + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, self.offset(directory) + 16 + 8 * i)

        for name, target in entries(rva):
            if name != type_id:
                continue
            # Type, name, language: the first of each, down to the data entry.
            while target & 0x80000000:
                target = next(entries(base + (target & 0x7FFFFFFF)))[1]
            return struct.unpack_from("<II", self.data, self.offset(base + target))
        return None

    def version_info(self):
        """The version resource as {"file_version": (a, b, c, d),
        "product_version": ..., "file_type": n, "strings": {key: text}}, or None."""
        rva, size = self.directories[2] if len(self.directories) > 2 else (0, 0)
        found = self._resource(rva, 16) if size else None  # RT_VERSION
        if found is None:
            return None
        start = self.offset(found[0])
        data = self.data[start:start + found[1]]
        info = {"strings": {}}

        def block(at, depth):
            length, value_length, is_text = struct.unpack_from("<HHH", data, at)
            end = at + length
            key_end = at + 6
            while data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = data[at + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if depth == 0:
                fixed = struct.unpack_from("<13I", data, value)
                if fixed[0] != 0xFEEF04BD:
                    raise PeError(f"version resource: signature {fixed[0]:#x}")
                info["file_version"] = (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16,
                                        fixed[3] & 0xFFFF)
                info["product_version"] = (fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16,
                                           fixed[5] & 0xFFFF)
                info["file_type"] = fixed[9]
            elif is_text and value_length:
                text = data[value:value + 2 * value_length].decode("utf-16-le")
                info["strings"][key] = text.rstrip("\0")
            child = (value + value_length * (2 if is_text else 1) + 3) & ~3
            while child < end:
                child_length = struct.unpack_from("<H", data, child)[0]
                if child_length == 0:
                    break
                block(child, depth + 1)
                child = (child + child_length + 3) & ~3

        block(0, 0)
        return info

    def tls_callbacks(self):
        """Virtual addresses of the TLS callbacks; None when there is no TLS directory."""
        rva, size = self.directories[9] if len(self.directories) > 9 else (0, 0)
        if size == 0:
            return None
        # AddressOfCallBacks, a virtual address, after three pointers.
        table = self.pointer(rva + 3 * self.pointer_size)
        callbacks = []
        if table == 0:
            return callbacks
        while (va := self.pointer(table - self.image_base
                                  + self.pointer_size * len(callbacks))) != 0:
            callbacks.append(va)
        return callbacks
