#!/usr/bin/env python3
"""Writes content/tables/StageData101.csv and StageData103.csv: 100 stages of both variants.

The curve comes from a model of the greedy player (buys the cheaper kind while the price is below its
gold, merges everything, wins at the first attempt): the price weight grows by PRICE_GROWTH a stage,
each stage's reward pays for the purchases the next stage is meant to make (PURCHASES), and the enemy
formation is RATIO of the army that player fields at that stage, drawn as a readable formation (melee
on the front cells, ranged on the back row; more enemies first, then higher levels). `muster simulate`
then checks the curve with the real game; tune here and with per-stage overrides in TUNE, then rerun.

    python3 tools/balance/make_stages.py            # rewrites both files
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "..", "..", "content", "tables")
STAGES = 100
PRICE_GROWTH = 1.045
MELEE_CELLS = [13, 12, 14, 11, 15, 8, 7, 9, 6, 10]
RANGED_CELLS = [3, 2, 4, 1, 5]
MAX_LEVEL = 10

# The guided stages and the first free ones, as a new player learns them (kept from the first tables).
FIXED = {
    1: (["101"], ["13"]),
    2: (["101", "101"], ["12", "14"]),
    3: (["101", "101", "201"], ["13", "12", "3"]),
}
# Per-stage changes after a simulator run: stage -> (enemy strength factor, reward factor).
TUNE = {}


def purchases(t):
    """Fighters of each kind the greedy player is meant to buy on stage t."""
    if t <= 2:
        return 1
    return max(1, round(1 + 9 * ((t - 2) / (STAGES - 2)) ** 1.25))


def ratio(t):
    """Enemy strength against the greedy player's army on stage t (below 1: the player is stronger)."""
    if t <= 3:
        return 1.0
    return 0.80 + 0.05 * min(1.0, t / 50.0)


# Fifteen cells hold about 200 level-1 fighters of each kind in merged form before the board fills with
# fighters that cannot merge (one of each level); the formations stop growing in strength there and
# change instead: fewer enemies of higher levels.
UNIT_CAP = 200


def price_factor(variant, t):
    """Variant "101" (A/B group b) tries a cheaper first hour: prices 20 % lower until stage 20,
    back to the reference by stage 35."""
    if variant == "103" or t <= 2:
        return 1.0
    if t <= 20:
        return 0.8
    if t >= 35:
        return 1.0
    return 0.8 + 0.2 * (t - 20) / 15.0


def coefficient(t):
    return 1.0 if t <= 2 else PRICE_GROWTH ** (t - 2)


def split(units, count):
    """`count` fighters (levels 1-10) worth about `units` level-1 fighters: one or two adjacent levels."""
    units = max(units, count)
    base = max(1, min(MAX_LEVEL, int(math.floor(math.log2(units / count))) + 1))
    worth = 2 ** (base - 1)
    higher = 0
    if base < MAX_LEVEL:
        higher = max(0, min(count, round((units - count * worth) / worth)))
    levels = [base + 1] * higher + [base] * (count - higher)
    return levels, units / sum(2 ** (l - 1) for l in levels)


def enemy_count(t, capped_since):
    """Enemies of a stage: two more every three stages until the board is full; once the strength is at
    its cap, one fewer (and stronger) every eight stages, down to ten."""
    n = min(15, 3 + round((t - 3) * 12 / 18))  # a full board from stage 21, the busiest battle
    if capped_since is not None:
        n = max(10, n - (t - capped_since) // 8)
    return n


def build(variant):
    rows = []
    # The reference player's purchases (the 103 curve) decide the rewards and the formations of both
    # variants, so the two differ only in what the player pays.
    near = far = 1          # price counters: 1 + fighters bought in won stages
    units_near = 1          # the new player's fighter 101
    units_far = 0
    capped_since = None
    last_bonus = 0
    for t in range(1, STAGES + 1):
        q = purchases(t)
        c = coefficient(t)
        r = 2.0 * c
        # the gold the q purchases of each kind of the next stage take, at that stage's prices
        cn = coefficient(t + 1)
        cost = sum(2 * cn * (near + q) + 2 * cn * j for j in range(purchases(t + 1))) * 2
        near += q if t > 1 else 0
        far += q
        units_near += q if t > 1 else 0
        units_far += q
        strength, reward = TUNE.get(t, (1.0, 1.0))
        if t in FIXED:
            ids, cells = FIXED[t]
            hp = 1.0 if t < 3 else 1.32
        else:
            if capped_since is None and max(units_near, units_far) >= UNIT_CAP:
                capped_since = t
            n = enemy_count(t, capped_since)
            ranged = min(len(RANGED_CELLS), max(1, n // 3))
            melee = n - ranged
            target_near = min(units_near, UNIT_CAP) * ratio(t) * strength
            target_far = min(units_far, UNIT_CAP) * ratio(t) * strength
            mlevels, mscale = split(target_near, melee)
            rlevels, rscale = split(target_far, ranged)
            ids = [str(100 + l) for l in sorted(mlevels, reverse=True)] + \
                  [str(200 + l) for l in sorted(rlevels, reverse=True)]
            cells = [str(c_) for c_ in MELEE_CELLS[:melee]] + [str(c_) for c_ in RANGED_CELLS[:ranged]]
            hp = round(max(0.75, min(1.35, (mscale * target_near + rscale * target_far) /
                                     (target_near + target_far))), 2)
        buff = 2 if t % 5 == 0 else 1
        # every fifth stage pays double on a win, a treat on top of the curve; the base reward always grows
        bonus = {1: 13, 2: 16}.get(t, max(last_bonus + 2, round(cost * 1.05 * reward)))
        last_bonus = bonus
        f = price_factor(variant, t)
        # bands of ten stages through the three sceneries; the guided stages 1-2 have the first one
        # to themselves, so leaving the guidance is also a change of scenery
        scene = "Scenes/Scenery%d.json" % (1 if t <= 2 else ((((t - 3) // 10) + 1) % 3) + 1)
        rows.append([str(t), ",".join(ids), ",".join(cells), str(bonus), str(buff),
                     "%.4g" % (r * f if t > 1 else 2), "%.4g" % (c * f), scene, "%g" % hp,
                     "true" if t <= 5 else "false", "true" if t == 1 else "false"])
    return rows


def write(variant):
    header = ("ID,roleIds,cellIndex,bonus,bonusBuff,buyRate,buyCoefficient,scene,hpCoefficient,skip,startShow,\r\n"
              "int,string,string,double,int,double,double,string,double,bool,bool,\r\n"
              "stage number,enemy fighter ids,enemy cells,base reward,win reward multiplier,"
              "price step per purchase in this stage,price weight of earlier purchases,scenery,"
              "enemy life multiplier,close button at once,start animation,\r\n")
    with open(os.path.join(TABLES, "StageData%s.csv" % variant), "w", newline="") as f:
        f.write(header)
        for row in build(variant):
            f.write("".join('"%s",' % cell for cell in row) + "\r\n")


if __name__ == "__main__":
    for v in ("101", "103"):
        write(v)
