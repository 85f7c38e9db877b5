#!/usr/bin/python3
"""A fake UDisks2 for tests, on a private bus (never the machine's own).

  fake_udisks.py ADDRESS CONFIG LOG

serves, on the D-Bus at ADDRESS, the block devices CONFIG (JSON) lists:
    {"blocks": [{"name": "vol0", "image": "/path/vol.img", "IdType": "vfat",
                 "IdVersion": "FAT32", "IdLabel": "LABEL", "IdUUID": "..",
                 "Model": "..", "Vendor": "..", "Serial": "..",
                 "PartitionTable": false}],
     "refuse": false}
Each block's Device is its image's path. Block.OpenDevice opens the image
read-only and passes the descriptor back, or, with "refuse", answers as
polkit's refusal does; a mode other than "r" is always refused. Every call is
appended to LOG as one JSON line. The images are opened once at start, so a
test may take away its own right to read them afterwards.
Prints "ready" on stdout once the name is owned.
"""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ROOT = "/org/freedesktop/UDisks2"
BLOCK = "org.freedesktop.UDisks2.Block"
DRIVE = "org.freedesktop.UDisks2.Drive"
TABLE = "org.freedesktop.UDisks2.PartitionTable"


def byte_string(text):
    return dbus.Array([dbus.Byte(b) for b in text.encode() + b"\0"], signature="y")


class Service(dbus.service.Object):
    def __init__(self, bus, config, log):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.log = log
        self.refuse = config.get("refuse", False)
        self.blocks = {}
        for block in config["blocks"]:
            path = ROOT + "/block_devices/" + block["name"]
            block["fd"] = os.open(block["image"], os.O_RDONLY)
            self.blocks[path] = block
            BlockObject(bus, path, self)

    def record(self, entry):
        with open(self.log, "a") as out:
            out.write(json.dumps(entry) + "\n")

    def interfaces(self, path, block):
        size = os.fstat(block["fd"]).st_size
        drive = ROOT + "/drives/" + block["name"]
        props = {
            "Device": byte_string(block["image"]),
            "PreferredDevice": byte_string(block["image"]),
            "Symlinks": dbus.Array([], signature="ay"),
            "Size": dbus.UInt64(size),
            "ReadOnly": dbus.Boolean(False),
            "Drive": dbus.ObjectPath(drive),
            "IdUsage": dbus.String("filesystem" if block.get("IdType") else ""),
            "IdType": dbus.String(block.get("IdType", "")),
            "IdVersion": dbus.String(block.get("IdVersion", "")),
            "IdLabel": dbus.String(block.get("IdLabel", "")),
            "IdUUID": dbus.String(block.get("IdUUID", "")),
            "HintIgnore": dbus.Boolean(False),
            "HintSystem": dbus.Boolean(False),
        }
        objects = {dbus.ObjectPath(path): {BLOCK: dbus.Dictionary(props, signature="sv")}}
        if block.get("PartitionTable"):
            objects[path][TABLE] = dbus.Dictionary({"Type": dbus.String("dos")}, signature="sv")
        objects[dbus.ObjectPath(drive)] = {DRIVE: dbus.Dictionary({
            "Model": dbus.String(block.get("Model", "")),
            "Vendor": dbus.String(block.get("Vendor", "")),
            "Serial": dbus.String(block.get("Serial", "")),
            "ConnectionBus": dbus.String(block.get("ConnectionBus", "")),
            "Removable": dbus.Boolean(False),
            "MediaRemovable": dbus.Boolean(False),
            "Optical": dbus.Boolean(False),
        }, signature="sv")}
        return objects

    @dbus.service.method("org.freedesktop.DBus.ObjectManager", in_signature="",
                         out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        self.record({"method": "GetManagedObjects"})
        objects = {}
        for path, block in self.blocks.items():
            objects.update(self.interfaces(path, block))
        return dbus.Dictionary(objects, signature="oa{sa{sv}}")


class BlockObject(dbus.service.Object):
    def __init__(self, bus, path, service):
        super().__init__(bus, path)
        self.path = path
        self.service = service

    @dbus.service.method(BLOCK, in_signature="sa{sv}", out_signature="h")
    def OpenDevice(self, mode, options):
        self.service.record({"method": "OpenDevice", "object": self.path, "mode": str(mode),
                             "options": {str(k): bool(v) for k, v in options.items()}})
        if mode != "r":
            raise dbus.exceptions.DBusException("this fake opens read-only only",
                                                name="org.freedesktop.UDisks2.Error.Failed")
        if self.service.refuse:
            raise dbus.exceptions.DBusException(
                "Not authorized to perform operation",
                name="org.freedesktop.UDisks2.Error.NotAuthorizedDismissed")
        block = self.service.blocks[self.path]
        try:
            fd = os.open(block["image"], os.O_RDONLY | os.O_CLOEXEC)
        except PermissionError:
            # Run as the test's own user, which took its right away itself.
            fd = os.dup(block["fd"])
        answer = dbus.types.UnixFd(fd)
        os.close(fd)
        return answer


def main():
    address, config_path, log = sys.argv[1:4]
    with open(config_path) as f:
        config = json.load(f)
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    Service(bus, config, log)
    name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del name


if __name__ == "__main__":
    main()
