# Number crunching: five million terms of the Leibniz series for pi/4,
# printed as the integer part of 4 000 000 times the sum.
def main():
    k, sign, total = 0, 1.0, 0.0
    while k < 5000000:
        total = total + sign / (k * 2 + 1)
        sign = -sign
        k = k + 1
    print(int(total * 4000000))


main()
