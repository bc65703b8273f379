# List access: two lists of 1000 numbers walked in step. Each of 2000
# passes writes out[j] = data[j] + pass and then sums out.
def main():
    data = [float(j) for j in range(1000)]
    out = [0.0] * 1000
    total = 0.0
    for p in range(10000):
        for j in range(1000):
            out[j] = data[j] + p
        for j in range(1000):
            total = total + out[j]
    print(int(total))


main()
