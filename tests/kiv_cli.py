"""What the kiv-i2c end-to-end tests share: running the tool and reading
what it printed."""

# First line of the usage text.
USAGE = "kiv-i2c [gauge|write|charger|fw] ...\n"
SECOND = 1000000  # microseconds of virtual time
# The link's own reports of a failed transfer.
LINK_LINES = {"Could not write to I2C", "Could not read from I2C"}


def kiv(router, *words):
    return router.run("kiv-i2c", *words)


def own_lines(r):
    """What the action printed, without the link's transfer reports."""
    return [l for l in r.out.splitlines() if l not in LINK_LINES]
