#!/usr/bin/python3
"""Draws a survey index (index.geojson of `radx batch`) as a map: one dot
per image at its GPS position, coloured by the image's maximum temperature,
the hottest labelled, alarms ringed. Usage: index_map.py INDEX.geojson OUT.png
"""
import json
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main(index_path, out_path):
    with open(index_path, encoding="utf-8") as f:
        features = json.load(f)["features"]
    points = [f for f in features if f["properties"].get("max") is not None]
    if not points:
        sys.exit(f"{index_path}: no image with a position and a temperature")
    lon = [p["geometry"]["coordinates"][0] for p in points]
    lat = [p["geometry"]["coordinates"][1] for p in points]
    hot = [p["properties"]["max"] for p in points]

    fig, ax = plt.subplots(figsize=(6.4, 5.6), dpi=100)
    dots = ax.scatter(lon, lat, c=hot, cmap="RdYlBu_r", s=90, edgecolors="0.25", linewidths=0.6, zorder=3)
    alarms = [p for p in points if p["properties"].get("alarm")]
    if alarms:
        ax.scatter([p["geometry"]["coordinates"][0] for p in alarms],
                   [p["geometry"]["coordinates"][1] for p in alarms],
                   s=260, facecolors="none", edgecolors="crimson", linewidths=1.5, zorder=2, label="alarm")
        ax.legend(loc="lower right", fontsize=8)
    # The index lists the hottest first: label the first three.
    for p in points[:3]:
        x, y = p["geometry"]["coordinates"][:2]
        name = p["properties"]["file"].rsplit("/", 1)[-1]
        ax.annotate(f'{name}  {p["properties"]["max"]:.1f} °C', (x, y), xytext=(-14, 0),
                    textcoords="offset points", fontsize=7.5, ha="right", va="center")
    # Degrees of longitude shrink with latitude: keep the ground's proportions.
    ax.set_aspect(1.0 / math.cos(math.radians(sum(lat) / len(lat))), adjustable="datalim")
    ax.margins(x=0.9, y=0.06)
    ax.set_xlabel("longitude (°)")
    ax.set_ylabel("latitude (°)")
    ax.ticklabel_format(useOffset=False)
    ax.tick_params(labelsize=8)
    ax.grid(True, color="0.9", zorder=0)
    ax.set_title(f"{index_path}: {len(points)} images by maximum temperature", fontsize=10)
    fig.colorbar(dots, ax=ax, label="maximum temperature (°C)", shrink=0.85)
    fig.tight_layout()
    fig.savefig(out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
